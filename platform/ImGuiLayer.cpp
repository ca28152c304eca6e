// The Dear ImGui overlay of the SDL2 backend: menu bar, popups and dialogs drawn over a window's
// picture with the renderer's own geometry, fed from the layer's input path.
#include "platform/ImGuiLayer.h"

#include "platform/Dialog.h"
#include "platform/Keys.h"
#include "platform/Menu.h"
#include "platform/Messages.h"
#include "platform/Text.h"

#include <SDL.h>
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <map>

namespace pl::gui {
namespace {

constexpr int kIdCancel = 2;
constexpr int kSettleFrames = 3; // frames drawn after input, so that hover and release show
constexpr size_t kEditCapacity = 256;

// What a and b hold depends on kind: x and y for a move, button index 0..2 and 1 or 0 for a
// button, notches in a for the wheel, virtual-key code and 1 or 0 for a key. Text events use text
// alone.
struct Event {
    enum Kind { kMove, kButton, kWheel, kKey, kText } kind;
    int a = 0, b = 0;
    std::string text;
};

// The state between frames. The input functions add to queue, keys and actions as events come, and
// judge them by what the last Draw left here; Draw plays the queue and renews that picture.
// Nothing locks it, so input and drawing belong on one thread.
struct Overlay {
    ImGuiContext* context = nullptr;
    // Owner of fontTexture and of the textures in images: SDL frees a renderer's textures with it,
    // so these pointers must not outlive it.
    SDL_Renderer* fontRenderer = nullptr;
    SDL_Texture* fontTexture = nullptr;
    std::deque<Event> queue;
    std::array<bool, 256> keys{};
    int settle = 0;
    // From the last frame drawn: where the overlay lies, to tell whose a click is.
    PlWindow* window = nullptr;
    int barHeight = 0, outputWidth = 0;
    SDL_Rect dialogRect{};
    bool menuOpen = false, wantsMouse = false, wantsText = false;
    // F10, or Alt pressed and let go alone, opens the bar's first menu at the next frame.
    bool altAlone = false, openFirstMenu = false;
    bool returnAsSpace = false; // a Return pressed in a menu, given to it as Space
    // Whether the overlay took the press of each button, so that the release goes to the same
    // side.
    std::array<bool, 3> buttonTaken{};
    std::vector<PlMenu*> openPopups; // to tell a popup that opens this frame
    std::vector<PlWindow*> dialogs;
    PlWindow* focusedDialog = nullptr;
    std::vector<DialogAction> actions;
    // Textures of the menu pictures, by their pixels, for the font's renderer.
    std::map<std::vector<uint32_t>, SDL_Texture*> images;
};

Overlay& O() {
    // Made on first use and not deleted, so no destructor touches SDL or ImGui at exit; Shutdown
    // releases what it holds.
    static auto* overlay = new Overlay;
    return *overlay;
}

// ImGui numbers the buttons left 0, right 1, middle 2; -1 marks a code that is none of these.
int ButtonIndex(int button) {
    return button == kPlKeyLButton ? 0 : button == kPlKeyRButton ? 1 : button == kPlKeyMButton ? 2 : -1;
}

void MakeContext() {
    Overlay& o = O();
    if (o.context) return;
    IMGUI_CHECKVERSION();
    o.context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // nothing is written to disk
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.BackendPlatformName = io.BackendRendererName = "zrplatform";
    // Keys are counted by their virtual-key codes.
    const std::pair<int, int> kMap[] = {
        {ImGuiKey_Tab, kPlKeyTab},
        {ImGuiKey_LeftArrow, kPlKeyLeft},
        {ImGuiKey_RightArrow, kPlKeyRight},
        {ImGuiKey_UpArrow, kPlKeyUp},
        {ImGuiKey_DownArrow, kPlKeyDown},
        {ImGuiKey_PageUp, kPlKeyPageUp},
        {ImGuiKey_PageDown, kPlKeyPageDown},
        {ImGuiKey_Home, kPlKeyHome},
        {ImGuiKey_End, kPlKeyEnd},
        {ImGuiKey_Insert, kPlKeyInsert},
        {ImGuiKey_Delete, kPlKeyDelete},
        {ImGuiKey_Backspace, kPlKeyBackspace},
        {ImGuiKey_Space, kPlKeySpace},
        {ImGuiKey_Enter, kPlKeyReturn},
        {ImGuiKey_Escape, kPlKeyEscape},
        {ImGuiKey_A, 'A'},
        {ImGuiKey_C, 'C'},
        {ImGuiKey_V, 'V'},
        {ImGuiKey_X, 'X'},
        {ImGuiKey_Y, 'Y'},
        {ImGuiKey_Z, 'Z'},
    };
    // KeyMap holds an index into KeysDown for a key of ImGui's, and PlayInput fills KeysDown by
    // virtual-key code, so the two have to use the same numbers. The letters serve the clipboard
    // and undo shortcuts of edits.
    for (const auto& [key, vk] : kMap) io.KeyMap[key] = vk;
    ImGui::StyleColorsLight();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowRounding = style.FrameRounding = style.PopupRounding = 0;
    style.FramePadding = {4, 3};  // a 13-pixel font makes bars and captions 19 pixels high
    style.WindowMinSize = {1, 1}; // the bar is one strip of that height
}

constexpr size_t kMaxImageTextures = 256; // past this the cache starts again

// Has to run while the renderer that made the textures still exists. Entries may be null, left by
// a failed creation.
void ForgetImages() {
    for (auto& [pixels, texture] : O().images)
        if (texture) SDL_DestroyTexture(texture);
    O().images.clear();
}

// The texture of a menu picture, made on first use; null when the renderer cannot make one.
SDL_Texture* ImageTexture(const std::vector<uint32_t>& pixels) {
    Overlay& o = O();
    if (!o.fontRenderer) return nullptr;
    if (auto it = o.images.find(pixels); it != o.images.end()) return it->second;
    if (o.images.size() >= kMaxImageTextures) ForgetImages();
    SDL_Texture* texture = SDL_CreateTexture(o.fontRenderer, SDL_PIXELFORMAT_ARGB8888,
                                             SDL_TEXTUREACCESS_STATIC, kPlMenuImageSize, kPlMenuImageSize);
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, pixels.data(), kPlMenuImageSize * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    // A failure is stored too, as null, so it is not tried again on each frame.
    o.images[pixels] = texture;
    return texture;
}

bool FontTextureFor(SDL_Renderer* renderer) {
    Overlay& o = O();
    // Textures belong to one renderer: a change of renderer discards them and uploads the font
    // anew.
    if (o.fontRenderer == renderer && o.fontTexture) return true;
    if (o.fontTexture && o.fontRenderer) SDL_DestroyTexture(o.fontTexture);
    ForgetImages();
    o.fontTexture = nullptr;
    o.fontRenderer = renderer;
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // The atlas owns these pixels; asking for them also builds it, which ImGui needs before its
    // first frame.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    o.fontTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!o.fontTexture) return false;
    SDL_UpdateTexture(o.fontTexture, nullptr, pixels, w * 4);
    SDL_SetTextureBlendMode(o.fontTexture, SDL_BLENDMODE_BLEND);
    io.Fonts->SetTexID(o.fontTexture);
    return true;
}

// Input waiting since the last frame: each key and button changes once a frame at most, so a
// press and its release in one go are both seen.
void PlayInput() {
    Overlay& o = O();
    ImGuiIO& io = ImGui::GetIO();
    std::array<bool, 3> buttonChanged{};
    std::array<bool, 256> keyChanged{};
    while (!o.queue.empty()) {
        Event& e = o.queue.front();
        if (e.kind == Event::kButton) {
            // The event stays in the queue with those behind it, which keeps their order. A press
            // and release that arrive together take two frames: down in the first, up in the
            // second, and WantsFrame asks for the second because the queue is not empty.
            if (buttonChanged[size_t(e.a)]) break;
            buttonChanged[size_t(e.a)] = true;
            io.MouseDown[e.a] = e.b != 0;
        } else if (e.kind == Event::kKey) {
            if (keyChanged[size_t(e.a)]) break;
            keyChanged[size_t(e.a)] = true;
            io.KeysDown[e.a] = e.b != 0;
        } else if (e.kind == Event::kMove) {
            io.MousePos = ImVec2(float(e.a), float(e.b));
        } else if (e.kind == Event::kWheel) {
            io.MouseWheel += float(e.a);
        } else {
            io.AddInputCharactersUTF8(e.text.c_str());
        }
        o.queue.pop_front();
    }
    io.KeyCtrl = o.keys[kPlKeyControl];
    io.KeyShift = o.keys[kPlKeyShift];
    io.KeyAlt = o.keys[kPlKeyAlt];
}

// The picture an item shows beside its text: a checked item the tree's check picture when there
// is one, else its own; false for none.
bool ItemImage(PlMenu* menu, int position, int state, std::vector<uint32_t>* pixels) {
    if (state >= 0 && (state & kPlMenuChecked) && PlGetMenuCheckImage(menu, pixels)) return true;
    return PlGetMenuItemImage(menu, position, pixels);
}

// Walks one level and calls itself for an open submenu. It sends no messages: open gathers the
// submenus showing in this frame, parents before children, and commands the ids chosen, and
// DrawMenuBar acts on both once the walk is over.
void DrawMenuLevel(PlMenu* menu, bool bar, const bool* enabledBar, std::vector<PlMenu*>* open,
                   std::vector<unsigned>* commands) {
    const int count = PlGetMenuItemCount(menu);
    // Inside a popup with pictures every text starts clear of them.
    std::string indent;
    if (!bar) {
        bool pictures = PlGetMenuCheckImage(menu, nullptr);
        for (int i = 0; i < count && !pictures; ++i) pictures = PlGetMenuItemImage(menu, i, nullptr);
        if (pictures) {
            const float space = std::max(1.0f, ImGui::CalcTextSize(" ").x);
            // Rounded down and one added, so that the text clears the picture: a 16-pixel picture
            // and 7-pixel spaces would give 22 / 7 = 3, plus 1, so 4 spaces or 28 pixels.
            indent.assign(size_t((kPlMenuImageSize + 6) / space) + 1, ' ');
        }
    }
    for (int i = 0; i < count; ++i) {
        std::string text, label, shortcut;
        PlGetMenuString(menu, unsigned(i), kPlMenuByPosition, &text);
        MenuLabel(text, &label, &shortcut);
        const int state = PlGetMenuState(menu, unsigned(i), kPlMenuByPosition);
        const bool enabled = state >= 0 && !(state & (kPlMenuGrayed | kPlMenuDisabled));
        ImGui::PushID(i);
        std::vector<uint32_t> picture;
        const bool pictured = !bar && ItemImage(menu, i, state, &picture);
        // ImGui's own tick is left out where the tree's check picture already marks the item.
        const bool checked =
            state >= 0 && (state & kPlMenuChecked) && !(pictured && PlGetMenuCheckImage(menu, nullptr));
        label = indent + label;
        if (PlMenu* sub = PlGetSubMenu(menu, i)) {
            if (!*enabledBar) {
                // Under a modal dialog the bar only shows its titles: no menu opens.
                ImGui::MenuItem(label.c_str(), nullptr, false, false);
            } else {
                // The flag goes to the first enabled submenu of the bar and is cleared there, so
                // just one opens.
                if (bar && enabled && O().openFirstMenu) {
                    ImGui::OpenPopup(label.c_str()); // the id BeginMenu gives the same label here
                    O().openFirstMenu = false;
                }
                if (ImGui::BeginMenu(label.c_str(), enabled)) {
                    open->push_back(sub);
                    DrawMenuLevel(sub, false, enabledBar, open, commands);
                    ImGui::EndMenu();
                }
            }
        } else if (state >= 0 && (state & kPlMenuSeparator)) {
            if (!bar) ImGui::Separator();
        } else if (ImGui::MenuItem(label.c_str(), shortcut.empty() ? nullptr : shortcut.c_str(), checked,
                                   enabled)) {
            const int id = PlGetMenuItemId(menu, i);
            if (id > 0) commands->push_back(unsigned(id));
        }
        if (pictured)
            if (SDL_Texture* texture = ImageTexture(picture)) {
                // These calls speak of the item last submitted, so the picture comes right after
                // it. It is centred in height and cut to whole pixels: a 16-pixel picture in an
                // item from 100 to 119 would start at 101.
                const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
                const ImVec2 at(lo.x + 2, float(int(lo.y + (hi.y - lo.y - kPlMenuImageSize) / 2)));
                // A greyed item's picture shows faded.
                ImGui::GetWindowDrawList()->AddImage(
                    texture, at, ImVec2(at.x + kPlMenuImageSize, at.y + kPlMenuImageSize), ImVec2(0, 0),
                    ImVec2(1, 1), enabled ? IM_COL32_WHITE : IM_COL32(255, 255, 255, 110));
            }
        ImGui::PopID();
    }
}

void DrawMenuBar(const Target& t, bool enabled) {
    Overlay& o = O();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(float(t.width), float(t.barHeight)));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0.0f);
    constexpr ImGuiWindowFlags kBar = ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize |
                                      ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoScrollbar |
                                      ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_MenuBar |
                                      ImGuiWindowFlags_NoBringToFrontOnFocus;
    std::vector<PlMenu*> open;
    std::vector<unsigned> commands;
    // End is due whatever Begin returned, unlike EndMenuBar, which goes with a true BeginMenuBar.
    if (ImGui::Begin("##menubar", nullptr, kBar)) {
        if (!enabled) ImGui::BeginDisabled();
        if (ImGui::BeginMenuBar()) {
            DrawMenuLevel(t.menu, true, &enabled, &open, &commands);
            ImGui::EndMenuBar();
        }
        if (!enabled) ImGui::EndDisabled();
    }
    ImGui::End();
    ImGui::PopStyleVar(2);
    // Before a menu shows, its owner gets to bring it up to date (checks, greyed items).
    const bool opening = o.openPopups.empty() && !open.empty();
    std::vector<PlMenu*> newlyOpen;
    for (PlMenu* m : open)
        if (std::find(o.openPopups.begin(), o.openPopups.end(), m) == o.openPopups.end())
            newlyOpen.push_back(m);
    // Stored before the messages go out, so a handler that calls back into the overlay finds this
    // frame's state.
    o.openPopups = open;
    const bool wasOpen = o.menuOpen;
    o.menuOpen = !open.empty();
    // The menu's modal phase ends as a desktop menu's does, before its command comes.
    if (wasOpen && !o.menuOpen) PlSendMessage(t.window, kPlMsgMenuSelect, PlWParam(0xFFFFu) << 16, 0);
    // opening is true when a menu opens from a closed bar, not when the user moves from one menu
    // to another, so InitMenu comes once per use of the bar.
    if (opening) PlSendMessage(t.window, kPlMsgInitMenu, reinterpret_cast<PlWParam>(t.menu), 0);
    for (PlMenu* m : newlyOpen)
        PlSendMessage(t.window, kPlMsgInitMenuPopup, reinterpret_cast<PlWParam>(m), 0);
    for (unsigned id : commands) PlPostMessage(t.window, kPlMsgCommand, PlWParam(id), 0);
}

void DrawDialog(const Target& t, PlWindow* dialog) {
    Overlay& o = O();
    PlDialogTemplate shown;
    if (!PlDialogShown(dialog, &shown)) return;
    // The height of ImGui's title bar: 13 + 2 * 3 = 19 with a 13-pixel font.
    const float caption = ImGui::GetFontSize() + ImGui::GetStyle().FramePadding.y * 2;
    const float width = float(shown.width), height = float(shown.height) + caption;
    // Dialogs are centred over the window they belong to, whatever place they ask for.
    const ImVec2 at(std::max(0.0f, float(int((float(t.width) - width) / 2))),
                    std::max(0.0f, float(int((float(t.height) - height) / 2))));
    // A dialog 200 wide in a 640-wide window stands at 220; one larger than the window starts at
    // 0, so that its caption stays in view.
    ImGui::SetNextWindowPos(at);
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // True in the first frame of a dialog on top, and again for the dialog beneath when the upper
    // one closes, as focusedDialog no longer names it.
    const bool appearing = o.focusedDialog != dialog;
    if (appearing) {
        ImGui::SetNextWindowFocus();
        o.focusedDialog = dialog;
    }
    bool typingPlaced = false; // the first edit takes the keyboard when the dialog shows
    o.dialogRect = {int(at.x), int(at.y), int(width), int(height)};
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
    constexpr ImGuiWindowFlags kDialog = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                                         ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoScrollbar |
                                         ImGuiWindowFlags_NoSavedSettings;
    // ImGui takes the part from ### on as the window's id, so a changed title keeps the same
    // window.
    const std::string title = PlCp1252ToUtf8(shown.title) + "###dialog";
    if (ImGui::Begin(title.c_str(), nullptr, kDialog)) {
        ImDrawList* draw = ImGui::GetWindowDrawList();
        const ImVec2 origin(at.x, at.y + caption);
        const ImU32 ink = ImGui::GetColorU32(ImGuiCol_Text), line = ImGui::GetColorU32(ImGuiCol_Border);
        for (const PlDialogItem& item : shown.items) {
            if (item.hidden) continue;
            const ImVec2 lo(origin.x + float(item.rect.left), origin.y + float(item.rect.top));
            const ImVec2 size(float(item.rect.Width()), float(item.rect.Height()));
            const ImVec2 hi(lo.x + size.x, lo.y + size.y);
            const std::string text = PlCp1252ToUtf8(item.text);
            ImGui::PushID(item.id);
            ImGui::SetCursorScreenPos(lo);
            switch (item.kind) {
                case PlDialogItemKind::kButton:
                case PlDialogItemKind::kDefaultButton:
                    // Clicks are noted as actions and not carried out here, as the loop is still
                    // walking the dialog's items.
                    if (ImGui::Button(text.c_str(), size))
                        o.actions.push_back({DialogAction::kCommand, item.id, {}, {}});
                    if (item.kind == PlDialogItemKind::kDefaultButton)
                        draw->AddRect(ImVec2(lo.x - 1, lo.y - 1), ImVec2(hi.x + 1, hi.y + 1), ink);
                    break;
                case PlDialogItemKind::kStatic: {
                    float x = lo.x;
                    if (item.centred) x += std::max(0.0f, (size.x - ImGui::CalcTextSize(text.c_str()).x) / 2);
                    draw->PushClipRect(lo, hi, true);
                    draw->AddText(ImVec2(x, lo.y), ink, text.c_str());
                    draw->PopClipRect();
                    break;
                }
                case PlDialogItemKind::kEdit:
                case PlDialogItemKind::kPassword: {
                    std::array<char, kEditCapacity> buffer{};
                    // The buffer starts as zeros and at most 255 bytes are copied, so the text
                    // stays terminated.
                    std::memcpy(buffer.data(), text.data(), std::min(text.size(), buffer.size() - 1));
                    ImGui::SetNextItemWidth(size.x);
                    const ImGuiInputTextFlags flags =
                        item.kind == PlDialogItemKind::kPassword ? ImGuiInputTextFlags_Password : 0;
                    // Applies to the next item, so it must come before InputText. It is asked for
                    // in the appearing frame alone; later the user may move on.
                    if (appearing && !typingPlaced) ImGui::SetKeyboardFocusHere();
                    typingPlaced = true;
                    // InputText returns true in a frame in which the text changed; the whole new
                    // text is then passed on as an action, back in Windows-1252.
                    if (ImGui::InputText("##edit", buffer.data(), buffer.size(), flags))
                        o.actions.push_back(
                            {DialogAction::kSetText, item.id, PlUtf8ToCp1252(buffer.data()), {}});
                    std::fill(buffer.begin(), buffer.end(), '\0'); // a password leaves nothing behind
                    break;
                }
                // The border's top runs through the middle of the caption text, so a strip of
                // background is laid under the text first. Text 50 wide starts at 8 and ends at
                // 58, and the strip goes from 6 to 60, two pixels clear on either side.
                case PlDialogItemKind::kGroup: {
                    const float middle = lo.y + ImGui::GetFontSize() / 2;
                    draw->AddRect(ImVec2(lo.x, middle), hi, line);
                    const ImVec2 textSize = ImGui::CalcTextSize(text.c_str());
                    draw->AddRectFilled(ImVec2(lo.x + 6, lo.y),
                                        ImVec2(lo.x + 10 + textSize.x, lo.y + textSize.y),
                                        ImGui::GetColorU32(ImGuiCol_WindowBg));
                    draw->AddText(ImVec2(lo.x + 8, lo.y), ink, text.c_str());
                    break;
                }
                case PlDialogItemKind::kFrame: draw->AddRect(lo, hi, line); break;
                case PlDialogItemKind::kList: {
                    if (ImGui::BeginChild("##list", size, true)) {
                        size_t start = 0;
                        // Rows are split at newlines, and a final newline adds no row: "a",
                        // newline, "b", newline gives two.
                        for (int row = 0; start < text.size(); ++row) {
                            size_t end = text.find('\n', start);
                            if (end == std::string::npos) end = text.size();
                            const std::string entry = text.substr(start, end - start);
                            start = end + 1;
                            ImGui::PushID(row);
                            if (ImGui::Selectable(entry.c_str(), false,
                                                  ImGuiSelectableFlags_AllowDoubleClick)) {
                                // A click puts the entry into the target item; a double click also
                                // asks for the default button, after the text so that the button
                                // finds it set.
                                o.actions.push_back(
                                    {DialogAction::kSetText, item.target, PlUtf8ToCp1252(entry), {}});
                                if (ImGui::IsMouseDoubleClicked(0))
                                    o.actions.push_back({DialogAction::kDefault, 0, {}, {}});
                            }
                            ImGui::PopID();
                        }
                    }
                    ImGui::EndChild();
                    break;
                }
                case PlDialogItemKind::kIcon:
                    draw->AddRectFilled(lo, hi, ImGui::GetColorU32(ImGuiCol_Button));
                    break;
            }
            ImGui::PopID();
        }
        for (const PlDialogLine& l : shown.lines)
            draw->AddLine(ImVec2(origin.x + float(l.from.x), origin.y + float(l.from.y)),
                          ImVec2(origin.x + float(l.to.x), origin.y + float(l.to.y)), ink, float(l.width));
        // A click on no item is the dialog's own (the controls grid answers those).
        if (ImGui::IsWindowHovered() && ImGui::IsMouseClicked(0) && !ImGui::IsAnyItemHovered()) {
            const ImVec2 m = ImGui::GetMousePos();
            // Points above origin are in the caption. With origin at (220, 119), a click at (230,
            // 140) is reported as (10, 21).
            if (m.y >= origin.y)
                o.actions.push_back(
                    {DialogAction::kClick, 0, {}, PlPoint{int(m.x - origin.x), int(m.y - origin.y)}});
        }
    }
    ImGui::End();
    ImGui::PopStyleVar();
}

void Render(SDL_Renderer* renderer) {
    ImDrawData* data = ImGui::GetDrawData();
    if (!data) return;
    SDL_Rect oldClip;
    SDL_RenderGetClipRect(renderer, &oldClip);
    // Kept apart from the rectangle, since an unset clip is restored by passing null.
    const bool hadClip = SDL_RenderIsClipEnabled(renderer);
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        const ImDrawVert* vertices = list->VtxBuffer.Data;
        const ImDrawIdx* indices = list->IdxBuffer.Data;
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            if (cmd.UserCallback) continue; // none are used
            // ClipRect holds two corners, not a size: (10, 20, 110, 60) becomes 100 by 40 at (10,
            // 20).
            const SDL_Rect clip{int(cmd.ClipRect.x), int(cmd.ClipRect.y),
                                int(cmd.ClipRect.z - cmd.ClipRect.x), int(cmd.ClipRect.w - cmd.ClipRect.y)};
            if (clip.w <= 0 || clip.h <= 0) continue;
            SDL_RenderSetClipRect(renderer, &clip);
            const ImDrawVert* v = vertices + cmd.VtxOffset;
            // The indices count from VtxOffset, so the vertex pointer is moved there and the count
            // is what remains after it. One struct array serves positions, colours and texture
            // places, with the struct's size as the stride.
            SDL_RenderGeometryRaw(renderer, static_cast<SDL_Texture*>(cmd.GetTexID()), &v->pos.x,
                                  sizeof(ImDrawVert), reinterpret_cast<const SDL_Color*>(&v->col),
                                  sizeof(ImDrawVert), &v->uv.x, sizeof(ImDrawVert),
                                  int(list->VtxBuffer.Size - int(cmd.VtxOffset)), indices + cmd.IdxOffset,
                                  int(cmd.ElemCount), int(sizeof(ImDrawIdx)));
        }
    }
    SDL_RenderSetClipRect(renderer, hadClip ? &oldClip : nullptr);
}

} // namespace

// Splits at the first tab and takes out the '&' marks while the text is still 8-bit: "&Open", tab,
// "Ctrl+O" gives "Open" and "Ctrl+O", and "A && B" gives "A & B". A lone '&' at the end is kept.
void MenuLabel(const std::string& text, std::string* label, std::string* shortcut) {
    const size_t tab = text.find('\t');
    std::string shown;
    const std::string head = text.substr(0, tab);
    for (size_t i = 0; i < head.size(); ++i) {
        if (head[i] == '&' && i + 1 < head.size() && head[i + 1] != '&') continue;
        if (head[i] == '&' && i + 1 < head.size()) ++i;
        shown += head[i];
    }
    *label = PlCp1252ToUtf8(shown);
    *shortcut = tab == std::string::npos ? std::string() : PlCp1252ToUtf8(text.substr(tab + 1));
}

// Runs one frame from input to picture. The order matters: the context comes before the font,
// which is loaded through its IO; the font and PlayInput come before NewFrame, which reads both;
// and Render follows ImGui::Render. The geometry, wantsMouse and wantsText are kept for the input
// that arrives before the next frame.
void Draw(const Target& t) {
    Overlay& o = O();
    if (!t.renderer || t.width <= 0 || t.height <= 0) return;
    MakeContext();
    if (!FontTextureFor(t.renderer)) return;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(float(t.width), float(t.height));
    io.DeltaTime = 1.0f / 60;
    PlayInput();
    ImGui::NewFrame();
    o.window = t.window;
    o.barHeight = t.menu ? t.barHeight : 0;
    o.outputWidth = t.width;
    PlWindow* dialog = TopDialog();
    if (t.menu && t.barHeight > 0) DrawMenuBar(t, dialog == nullptr);
    o.dialogRect = {};
    if (dialog) DrawDialog(t, dialog);
    ImGui::Render();
    Render(t.renderer);
    o.wantsMouse = io.WantCaptureMouse;
    o.wantsText = io.WantTextInput;
    if (o.settle > 0) --o.settle;
}

// An open menu or dialog asks for frames without pause; otherwise they stop once the queue is
// played, settle has run down and no first menu is waiting to open.
bool WantsFrame() {
    const Overlay& o = O();
    return !o.queue.empty() || o.settle > 0 || o.menuOpen || o.openFirstMenu || !o.dialogs.empty();
}

bool Shows(PlWindow* window, PlMenu* menu) {
    (void)window; // one window draws the overlay: the backend chooses it
    return menu || !O().dialogs.empty();
}

bool PointerMove(int x, int y) {
    Overlay& o = O();
    // Queued even when the overlay does not claim it, so that ImGui also sees the pointer leave.
    o.queue.push_back({Event::kMove, x, y, {}});
    o.settle = kSettleFrames;
    const SDL_Point p{x, y};
    const SDL_Rect bar{0, 0, o.outputWidth, o.barHeight};
    return o.menuOpen || o.wantsMouse || SDL_PointInRect(&p, &bar) || SDL_PointInRect(&p, &o.dialogRect);
}

bool Button(int button, bool down) {
    Overlay& o = O();
    const int index = ButtonIndex(button);
    if (index < 0) return false;
    // A release follows its press: it is taken if the press was, wherever the pointer is now.
    bool take = o.buttonTaken[size_t(index)];
    if (down) {
        // Where the click falls: the newest move still in the queue, else the place ImGui has
        // played last. Before the first Draw it is (-1, -1), outside the bar.
        const ImVec2 at = o.context ? ImGui::GetIO().MousePos : ImVec2(-1, -1);
        SDL_Point p{int(at.x), int(at.y)};
        for (auto it = o.queue.rbegin(); it != o.queue.rend(); ++it)
            if (it->kind == Event::kMove) {
                p = {it->a, it->b};
                break;
            }
        const SDL_Rect bar{0, 0, o.outputWidth, o.barHeight};
        // A modal dialog takes every click; the bar and an open menu take theirs.
        take = !o.dialogs.empty() || o.menuOpen || o.wantsMouse || SDL_PointInRect(&p, &bar);
        o.buttonTaken[size_t(index)] = take;
    } else {
        o.buttonTaken[size_t(index)] = false;
    }
    if (take) {
        o.queue.push_back({Event::kButton, index, down ? 1 : 0, {}});
        o.settle = kSettleFrames;
    }
    return take;
}

// Without an open menu or dialog the wheel is left to the program, even over the bar.
bool Wheel(int notches) {
    Overlay& o = O();
    if (!o.menuOpen && o.dialogs.empty()) return false;
    o.queue.push_back({Event::kWheel, notches, 0, {}});
    o.settle = kSettleFrames;
    return true;
}

bool Key(int virtualKey, bool down) {
    Overlay& o = O();
    // Keeps the code inside the 256 places of keys and keyChanged.
    if (virtualKey <= 0 || virtualKey > 255) return false;
    // Noted for keys the overlay does not claim as well, or the modifiers in PlayInput would be
    // wrong.
    o.keys[size_t(virtualKey)] = down;
    PlWindow* dialog = TopDialog();
    // Alt, X, then letting go of Alt opens no menu; Alt pressed and let go does.
    if (down && virtualKey != kPlKeyAlt) o.altAlone = false;
    if (virtualKey == kPlKeyReturn && !down && o.returnAsSpace) {
        // Its release goes where its press went, though the menu has closed.
        o.returnAsSpace = false;
        o.queue.push_back({Event::kKey, kPlKeySpace, 0, {}});
        o.settle = kSettleFrames;
        return true;
    }
    if (!dialog && !o.menuOpen) {
        if (o.barHeight <= 0) return false;
        // As the desktop's menus do: F10, or Alt pressed and let go with no other key between.
        const bool modifiers = o.keys[kPlKeyControl] || o.keys[kPlKeyShift];
        if (virtualKey == kPlKeyF10 && down && !modifiers && !o.keys[kPlKeyAlt]) {
            o.openFirstMenu = true;
            o.settle = kSettleFrames;
            return true;
        }
        // Both the press and the release still reach the program, as false is returned below.
        if (virtualKey == kPlKeyAlt) {
            if (down)
                o.altAlone = !modifiers;
            else if (o.altAlone)
                o.openFirstMenu = true, o.settle = kSettleFrames;
            if (!down) o.altAlone = false;
        }
        return false;
    }
    // In a menu Return chooses as Space does.
    if (o.menuOpen && virtualKey == kPlKeyReturn && down) {
        // From here on the key is Space; the flag makes the release of Return become a release of
        // Space too, without which ImGui would hold Space down.
        o.returnAsSpace = true;
        virtualKey = kPlKeySpace;
    }
    o.queue.push_back({Event::kKey, virtualKey, down ? 1 : 0, {}});
    o.settle = kSettleFrames;
    // ImGui has the key in its queue as well; what the dialog does comes from actions. With a menu
    // open these keys belong to the menu.
    if (dialog && down && !o.menuOpen) {
        // As in any dialog: Return presses the default button, Escape cancels.
        if (virtualKey == kPlKeyReturn) {
            o.actions.push_back({DialogAction::kDefault, 0, {}, {}});
            return true;
        }
        if (virtualKey == kPlKeyEscape) {
            o.actions.push_back({DialogAction::kCommand, kIdCancel, {}, {}});
            return true;
        }
    }
    // Other keys still reach the dialog's windows (a key capture listens there) unless typing
    // goes into an edit.
    return o.menuOpen || o.wantsText;
}

void Text(const char* utf8) {
    Overlay& o = O();
    if (!utf8 || !o.wantsText) return;
    o.queue.push_back({Event::kText, 0, 0, utf8});
    o.settle = kSettleFrames;
}

void DialogOpened(PlWindow* dialog) {
    // Dialogs form a stack, the newest on top. The pointers are not owned, so DialogClosed has to
    // be called before the window goes.
    O().dialogs.push_back(dialog);
    O().settle = kSettleFrames;
}

void DialogClosed(PlWindow* dialog) {
    Overlay& o = O();
    o.dialogs.erase(std::remove(o.dialogs.begin(), o.dialogs.end(), dialog), o.dialogs.end());
    if (o.focusedDialog == dialog) o.focusedDialog = nullptr;
    // Actions still waiting were meant for the dialog on top and must not reach the one that comes
    // up in its place.
    o.actions.clear();
    o.settle = kSettleFrames;
}

PlWindow* TopDialog() {
    const Overlay& o = O();
    return o.dialogs.empty() ? nullptr : o.dialogs.back();
}

std::vector<DialogAction> TakeDialogActions(PlWindow* dialog) {
    Overlay& o = O();
    std::vector<DialogAction> taken;
    // Actions belong to the top dialog. Another dialog that asks gets an empty list and leaves
    // them waiting; the swap hands them over once.
    if (dialog == TopDialog()) taken.swap(o.actions);
    return taken;
}

// To be called before SDL_DestroyRenderer, while the textures can still be freed.
void ForgetRenderer(SDL_Renderer* renderer) {
    Overlay& o = O();
    if (o.fontRenderer != renderer) return;
    ForgetImages();
    if (o.fontTexture) SDL_DestroyTexture(o.fontTexture);
    o.fontTexture = nullptr;
    o.fontRenderer = nullptr;
}

void Shutdown() {
    Overlay& o = O();
    // Textures go before the context; both checks let a second call do nothing.
    if (o.fontRenderer) ForgetRenderer(o.fontRenderer);
    if (o.context) ImGui::DestroyContext(o.context);
    o.context = nullptr;
}

} // namespace pl::gui
