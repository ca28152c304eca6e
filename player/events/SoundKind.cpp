// Conditions, actions and expressions of the sound kind, in code order; a routine's place in its
// array is the code stored programs use. Each one reads its parameters and hands them to the
// sound playback (player/sound/SoundPlayback.h), which gates them with the sound switches.
#include "player/events/Expression.h"
#include "player/events/RoutineTables.h"
#include "player/sound/SoundPlayback.h"

#include <cstring>
#include <iterator>

namespace {

// Channels are numbered from 1 to 32. The play calls that name no channel pass 0, which lies
// outside this range, so an event cannot reach that case by giving 0 as its channel.
constexpr int kChannels = 32;

// The sound parameter: the sample's or music's bank number, then an option word whose bit 0
// becomes play flag 0x02.
uint16_t SoundOf(EventElement* e) {
    // Callers that act on one sample treat a result of 0 as no sample, because the playback calls
    // take 0 to mean every sample.
    return ParameterU16(ParameterOrEmpty(e, 0), 0);
}
// Only bit 0 of the word at offset 2 counts: 3 gives kPlayOption and 2 gives 0. The result is a
// flag that callers can OR with kPlayLoops.
uint32_t OptionOf(EventElement* e) {
    return (ParameterU16(ParameterOrEmpty(e, 0), 2) & 1) ? kPlayOption : 0;
}
int32_t IntParam(FrameRunState* f, EventElement* e, int index) {
    return ReadIntParameter(f, ParameterOrEmpty(e, index));
}
// A loop count; a negative one plays once (0 would play for ever).
uint32_t LoopsParam(FrameRunState* f, EventElement* e, int index) {
    // The sign is tested while the value is still signed. Cast directly, -1 would become
    // 4294967295 loops. A 0 passes through unchanged and keeps its endless meaning.
    const int32_t n = IntParam(f, e, index);
    return n < 0 ? 1u : uint32_t(n);
}
bool ValidChannel(int32_t channel) {
    return channel >= 1 && channel <= kChannels;
}
// A file name: text stored in the event (a text that runs past its parameter reads as empty),
// else a string expression.
const char* FileParam(FrameRunState* f, EventElement* e, int index) {
    // The returned pointer may lead straight into the event's own parameter data, so callers must
    // neither free it nor keep it longer than that data lives.
    EventParameter* p = ParameterOrEmpty(e, index);
    if (p->type != ParameterType::kFileName && p->type != ParameterType::kFileName63)
        return ReadStringParameter(f, p);
    const char* text = reinterpret_cast<const char*>(ParameterData(p));
    // The terminator has to lie inside the parameter's data: four bytes holding "abc" and a zero
    // return the text, while four bytes "abcd" return kEmptyText. This keeps later string reads
    // within the parameter.
    return ParameterDataSize(p) && std::memchr(text, 0, ParameterDataSize(p)) ? text : kEmptyText;
}

// Conditions report through ConditionTrue or ConditionFalse, which receive the condition itself,
// and not by returning the bare test result.
int Answer(EventCondition* c, bool holds) {
    return holds ? ConditionTrue(c) : ConditionFalse(c);
}

// ---- conditions

int SampleNotPlaying(FrameRunState*, EventCondition* c, intptr_t) {
    // A negative answer counts as not playing, just as 0 does.
    return Answer(c, IsSamplePlaying(SoundOf(c)) <= 0);
}
int MusicNotPlaying(FrameRunState*, EventCondition* c, intptr_t) {
    return Answer(c, IsMusicPlaying(SoundOf(c)) <= 0);
}
int NoSamplePlaying(FrameRunState*, EventCondition* c, intptr_t) {
    // The state is read once so that both bits come from the same moment. Bit 0x10000 overrides
    // bit 0: state 1 fails, while 0 and 0x10001 both hold.
    const int state = GetSoundPlayState();
    return Answer(c, (state & 0x10000) || !(state & 1));
}
int NoMusicPlaying(FrameRunState*, EventCondition* c, intptr_t) {
    // The same test as NoSamplePlaying, one bit higher: state 2 fails, while 0 and 0x20002 both
    // hold. Bit 0 has no influence here.
    const int state = GetSoundPlayState();
    return Answer(c, (state & 0x20000) || !(state & 2));
}
// Passes once, in the first evaluation after the sample stopped: the state word in the second
// parameter's data remembers whether it was seen playing.
int SampleFinished(FrameRunState*, EventCondition* c, intptr_t) {
    EventParameter* p = ParameterOrEmpty(c, 1);
    // The state word takes two bytes. With less data the condition fails here, before any load or
    // store could run outside the parameter.
    if (ParameterDataSize(p) < 2) return ConditionFalse(c);
    // The state is kept in the event data itself, so it survives from one evaluation to the next
    // and belongs to this condition alone.
    uint8_t* state = ParameterData(p);
    const int playing = IsSamplePlaying(SoundOf(c));
    // For example, if successive evaluations see playing as 0, 1, 1, 0, 0, the state goes 0, 1, 1,
    // 0, 0 and only the fourth evaluation passes.
    if (LoadU16(state) == 1) {
        if (playing != 0) return ConditionFalse(c);
        // Clearing the state before passing stops the next evaluation from passing again; the
        // condition is armed anew once the sample is seen playing.
        StoreU16(state, 0);
        return ConditionTrue(c);
    }
    if (playing != 0) StoreU16(state, 1);
    return ConditionFalse(c);
}
int SamplePaused(FrameRunState*, EventCondition* c, intptr_t) {
    return Answer(c, IsSamplePaused(SoundOf(c)) != 0);
}
int MusicPaused(FrameRunState*, EventCondition* c, intptr_t) {
    // Music is asked about with 0, not with a bank number, so the condition's parameters are not
    // read.
    return Answer(c, IsMusicPaused(0) != 0);
}
int ChannelNotPlaying(FrameRunState* f, EventCondition* c, intptr_t) {
    const int32_t channel = IntParam(f, c, 0);
    // A channel outside 1..32 counts as not playing: 0 or 33 passes without IsChannelPlaying being
    // called.
    return Answer(c, !ValidChannel(channel) || IsChannelPlaying(channel) <= 0);
}
int ChannelPaused(FrameRunState* f, EventCondition* c, intptr_t) {
    const int32_t channel = IntParam(f, c, 0);
    // Here a channel outside 1..32 fails, the reverse of ChannelNotPlaying, because it cannot be
    // paused.
    return Answer(c, ValidChannel(channel) && IsChannelPaused(channel) != 0);
}

// ---- actions

void PlaySampleAction(FrameRunState*, EventAction* a) {
    // The two zeros are the loop count and the channel. Since kPlayLoops is not among the flags,
    // this 0 is not a request for endless looping.
    PlaySample(SoundRef::Bank(SoundOf(a)), OptionOf(a), 0, 0);
}
void StopAllSamples(FrameRunState*, EventAction*) {
    StopSample(0);
}
void PlayMusicAction(FrameRunState*, EventAction* a) {
    PlayMusic(SoundRef::Bank(SoundOf(a)), OptionOf(a), 0);
}
void StopAllMusic(FrameRunState*, EventAction*) {
    StopMusic(0);
}
void PlaySampleLoops(FrameRunState* f, EventAction* a) {
    // kPlayLoops goes together with the count from the second parameter; there, 0 does mean
    // endless play.
    PlaySample(SoundRef::Bank(SoundOf(a)), kPlayLoops | OptionOf(a), LoopsParam(f, a, 1), 0);
}
void PlayMusicLoops(FrameRunState* f, EventAction* a) {
    PlayMusic(SoundRef::Bank(SoundOf(a)), kPlayLoops | OptionOf(a), LoopsParam(f, a, 1));
}
void StopSampleAction(FrameRunState*, EventAction* a) {
    if (SoundOf(a)) StopSample(SoundOf(a)); // a missing sample is not "every sample"
}
void PauseSampleAction(FrameRunState*, EventAction* a) {
    // Bank number 0 is skipped because PauseSample(0) is the call PauseAllSamples makes.
    if (SoundOf(a)) PauseSample(SoundOf(a));
}
void ResumeSampleAction(FrameRunState*, EventAction* a) {
    // Skipped for 0 for the same reason: ResumeSample(0) would resume every sample.
    if (SoundOf(a)) ResumeSample(SoundOf(a));
}
void PauseMusicAction(FrameRunState*, EventAction*) {
    PauseMusic(0);
}
void ResumeMusicAction(FrameRunState*, EventAction*) {
    ResumeMusic(0);
}
void PlaySampleOnChannel(FrameRunState* f, EventAction* a) {
    const int32_t channel = IntParam(f, a, 1);
    if (ValidChannel(channel)) PlaySample(SoundRef::Bank(SoundOf(a)), OptionOf(a), 0, channel);
}
void PlaySampleOnChannelLoops(FrameRunState* f, EventAction* a) {
    // The channel takes the second parameter, which moves the loop count to the third, unlike in
    // PlaySampleLoops. The count is read only when the channel is valid.
    const int32_t channel = IntParam(f, a, 1);
    if (ValidChannel(channel))
        PlaySample(SoundRef::Bank(SoundOf(a)), kPlayLoops | OptionOf(a), LoopsParam(f, a, 2), channel);
}

// An action on the channel of its first parameter, with the second parameter's value.
template <void (*Operation)(int)> void OnChannel(FrameRunState* f, EventAction* a) {
    // The operation is a template argument, so each table row gets a plain function with the
    // routine signature and needs no wrapper of its own.
    const int32_t channel = IntParam(f, a, 0);
    if (ValidChannel(channel)) Operation(channel);
}
template <void (*Operation)(int, int)> void OnChannelValue(FrameRunState* f, EventAction* a) {
    const int32_t channel = IntParam(f, a, 0);
    // The value is evaluated only after the channel has passed the check, and it goes to the
    // operation without a range check here.
    if (ValidChannel(channel)) Operation(channel, IntParam(f, a, 1));
}
template <void (*Operation)(int, int)> void OnSampleValue(FrameRunState* f, EventAction* a) {
    // A sample number of 0 does nothing, and the value parameter is then not evaluated either.
    if (SoundOf(a)) Operation(SoundOf(a), IntParam(f, a, 1));
}
template <void (*Operation)(int)> void WithValue(FrameRunState* f, EventAction* a) {
    Operation(IntParam(f, a, 0));
}
// Fixes the second argument of SetChannelLock, giving the one-argument shape that OnChannel
// accepts.
void LockChannel(int channel) {
    SetChannelLock(channel, 1);
}
void UnlockChannel(int channel) {
    SetChannelLock(channel, 0);
}
void PauseAllSamples(FrameRunState*, EventAction*) {
    PauseSample(0);
}
void ResumeAllSamples(FrameRunState*, EventAction*) {
    ResumeSample(0);
}
void PlayMusicFile(FrameRunState* f, EventAction* a) {
    // No option word is read, since the first parameter holds a file name here and not a bank
    // number.
    PlayMusic(SoundRef::File(FileParam(f, a, 0)), kPlayMusicFile, 0);
}
void PlayMusicFileLoops(FrameRunState* f, EventAction* a) {
    PlayMusic(SoundRef::File(FileParam(f, a, 0)), kPlayMusicFile | kPlayLoops, LoopsParam(f, a, 1));
}
void PlaySampleFile(FrameRunState* f, EventAction* a) {
    const int32_t channel = IntParam(f, a, 1);
    // Playing a sample from a file needs a channel in 1..32; otherwise nothing plays and the name
    // is not read.
    if (ValidChannel(channel)) PlaySample(SoundRef::File(FileParam(f, a, 0)), kPlaySampleFile, 0, channel);
}
void PlaySampleFileLoops(FrameRunState* f, EventAction* a) {
    const int32_t channel = IntParam(f, a, 1);
    if (ValidChannel(channel))
        PlaySample(SoundRef::File(FileParam(f, a, 0)), kPlaySampleFile | kPlayLoops, LoopsParam(f, a, 2), channel);
}

// ---- expressions

void SetResult(FrameRunState* f, int32_t v) {
    *CurrentValue(f) = IntegerValue(v);
}
// Of a sample named by the text argument; 0 for a name no sample has.
template <int (*Get)(int)> void OfSampleByName(FrameRunState* f) {
    // The step past the function's own token must come first, so that the next read finds the
    // argument.
    StepPastToken(f);
    const int sound = FindSampleByName(ReadNextString(f));
    // Get is not called with 0, the result of a failed name search.
    SetResult(f, sound ? Get(sound) : 0);
}
// Of the channel of the integer argument; 0 outside 1..32.
template <int (*Get)(int)> void OfChannel(FrameRunState* f) {
    StepPastToken(f);
    // The argument is read before the range check, so the expression position moves past it even
    // when the channel is invalid.
    const int32_t channel = ReadNextInt(f);
    SetResult(f, ValidChannel(channel) ? Get(channel) : 0);
}
template <int (*Get)()> void Main(FrameRunState* f) {
    // There is no argument to read, so the token is not stepped over as in the two templates
    // above.
    SetResult(f, Get());
}

// Each row fills both slots of its ConditionRow with the same routine, so the condition behaves
// alike whichever slot is used.
constexpr CodeRow<ConditionRow> kConditionRows[] = {
    {SoundConditions::kSampleNotPlaying, {SampleNotPlaying, SampleNotPlaying}},
    {SoundConditions::kMusicNotPlaying, {MusicNotPlaying, MusicNotPlaying}},
    {SoundConditions::kNoSamplePlaying, {NoSamplePlaying, NoSamplePlaying}},
    {SoundConditions::kNoMusicPlaying, {NoMusicPlaying, NoMusicPlaying}},
    {SoundConditions::kSampleFinished, {SampleFinished, SampleFinished}},
    {SoundConditions::kSamplePaused, {SamplePaused, SamplePaused}},
    {SoundConditions::kMusicPaused, {MusicPaused, MusicPaused}},
    {SoundConditions::kChannelNotPlaying, {ChannelNotPlaying, ChannelNotPlaying}},
    {SoundConditions::kChannelPaused, {ChannelPaused, ChannelPaused}},
};
// Condition codes run downwards from -1, so -1 belongs to the first cell and -2 to the second.
constexpr auto kConditions = CellsFromRows<kSystemKindCounts[1].conditions>(kConditionRows, Descending(-1));
constexpr CodeRow<EventActionRoutine> kActionRows[] = {
    {SoundActions::kPlaySample, PlaySampleAction},
    {SoundActions::kStopAllSamples, StopAllSamples},
    {SoundActions::kPlayMusic, PlayMusicAction},
    {SoundActions::kStopAllMusic, StopAllMusic},
    {SoundActions::kPlaySampleLoops, PlaySampleLoops},
    {SoundActions::kPlayMusicLoops, PlayMusicLoops},
    {SoundActions::kStopSample, StopSampleAction},
    {SoundActions::kPauseSample, PauseSampleAction},
    {SoundActions::kResumeSample, ResumeSampleAction},
    {SoundActions::kPauseMusic, PauseMusicAction},
    {SoundActions::kResumeMusic, ResumeMusicAction},
    {SoundActions::kPlaySampleOnChannel, PlaySampleOnChannel},
    {SoundActions::kPlaySampleOnChannelLoops, PlaySampleOnChannelLoops},
    {SoundActions::kPauseChannel, OnChannel<PauseChannel>},
    {SoundActions::kResumeChannel, OnChannel<ResumeChannel>},
    {SoundActions::kStopChannel, OnChannel<StopChannel>},
    {SoundActions::kSetChannelPosition, OnChannelValue<SetChannelPosition>},
    {SoundActions::kSetChannelVolume, OnChannelValue<SetChannelVolume>},
    {SoundActions::kSetChannelPan, OnChannelValue<SetChannelPan>},
    {SoundActions::kSetSamplePosition, OnSampleValue<SetSamplePosition>},
    {SoundActions::kSetMainVolume, WithValue<SetMainVolume>},
    {SoundActions::kSetSampleVolume, OnSampleValue<SetSampleVolume>},
    {SoundActions::kSetMainPan, WithValue<SetMainPan>},
    {SoundActions::kSetSamplePan, OnSampleValue<SetSamplePan>},
    {SoundActions::kPauseAllSamples, PauseAllSamples},
    {SoundActions::kResumeAllSamples, ResumeAllSamples},
    {SoundActions::kPlayMusicFile, PlayMusicFile},
    {SoundActions::kPlayMusicFileLoops, PlayMusicFileLoops},
    {SoundActions::kPlaySampleFile, PlaySampleFile},
    {SoundActions::kPlaySampleFileLoops, PlaySampleFileLoops},
    {SoundActions::kLockChannel, OnChannel<LockChannel>},
    {SoundActions::kUnlockChannel, OnChannel<UnlockChannel>},
    {SoundActions::kSetChannelFrequency, OnChannelValue<SetChannelFrequency>},
    {SoundActions::kSetSampleFrequency, OnSampleValue<SetSampleFrequency>},
};
// Action codes run upwards from 0. Giving a routine another code would change what stored programs
// do.
constexpr auto kActions = CellsFromRows<kSystemKindCounts[1].actions>(kActionRows, Ascending(0));
constexpr CodeRow<EventExpressionRoutine> kExpressionRows[] = {
    {SoundExpressions::kMainVolume, Main<GetMainVolume>},
    {SoundExpressions::kSampleVolume, OfSampleByName<GetSampleVolume>},
    {SoundExpressions::kChannelVolume, OfChannel<GetChannelVolume>},
    {SoundExpressions::kMainPan, Main<GetMainPan>},
    {SoundExpressions::kSamplePan, OfSampleByName<GetSamplePan>},
    {SoundExpressions::kChannelPan, OfChannel<GetChannelPan>},
    {SoundExpressions::kSamplePosition, OfSampleByName<GetSamplePosition>},
    {SoundExpressions::kChannelPosition, OfChannel<GetChannelPosition>},
    {SoundExpressions::kSampleDuration, OfSampleByName<GetSampleDuration>},
    {SoundExpressions::kChannelDuration, OfChannel<GetChannelDuration>},
    {SoundExpressions::kSampleFrequency, OfSampleByName<GetSampleFrequency>},
    {SoundExpressions::kChannelFrequency, OfChannel<GetChannelFrequency>},
};
constexpr auto kExpressions = CellsFromRows<kSystemKindCounts[1].expressions>(kExpressionRows, Ascending(0));


} // namespace

// The pointers lead to arrays with static lifetime. The counts come from the same
// kSystemKindCounts entry that sized those arrays, so the two agree.
const KindRoutines kSoundKindRoutines = {kConditions.data(), kActions.data(), kExpressions.data(),
                                         kSystemKindCounts[1]};
