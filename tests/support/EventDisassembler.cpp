// A listing of loaded event groups, for the messages of failing tests. It reads defensively:
// whatever the bytes hold, it stops at the end of what it was given.
#include "tests/support/EventAssembler.h"

#include "base/ByteStream.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <sstream>

namespace zrtest {

namespace {

using byte_order::LoadU16;
using byte_order::LoadU32;

// The position in the table is the expression number, so an entry inserted or removed in the
// middle renames every number after it.
const char* SystemFunctionName(int number) {
    static const char* names[62] = {
        "int",          "Random",       "Global",      "text",        "Str",       "Val",      "Drive",
        "Directory",    "Path",         "AppName",     "Sin",         "Cos",       "Tan",      "Sqr",
        "Log",          "Ln",           "Hex",         "Bin",         "Exp",       "Left",     "Right",
        "Mid",          "Len",          "double",      "G#",          "Zero25",    "Zero26",   "Zero27",
        "Int",          "Abs",          "Ceil",        "Floor",       "ACos",      "ASin",     "ATan",
        "Not",          "DroppedCount", "DroppedName", "CommandLine", "Parameter", "Min",      "Max",
        "RGB",          "GetRed",       "GetGreen",    "GetBlue",     "LoopIndex", "NewLine",  "Round",
        "GlobalString", "GS#",          "Lower",       "Upper",       "Find",      "FindLast", "Clipboard",
        "PluginFolder", "DataFile",     "Format",      "ATan2",       "Zero60",    "EmptyText"};
    // Ties the declared length of 62 to the expression count of the system kind, so a change to
    // that count stops the build until the table follows. The length is fixed by the declaration,
    // so a name left out shows up as a null last entry.
    static_assert(std::size(names) == kSystemKindCounts[0].expressions);
    // Null means there is no name, for negative numbers too, and the caller then falls back to a
    // raw form.
    return number >= 0 && number < int(std::size(names)) ? names[number] : nullptr;
}

// The separator and the closing mark are operator tokens as well, which is why they are named here
// beside the arithmetic.
const char* OperatorName(int number) {
    switch (number) {
        case Operator::kAdd: return "+";
        case Operator::kSubtract: return "-";
        case Operator::kMultiply: return "*";
        case Operator::kDivide: return "/";
        case Operator::kModulo: return "mod";
        case Operator::kPower: return "pow";
        case Operator::kAnd: return "and";
        case Operator::kOr: return "or";
        case Operator::kXor: return "xor";
        case kSeparatorToken: return ",";
        case kCloseToken: return ")";
        default: return nullptr;
    }
}

} // namespace

// Walks the tokens by their size words and prints each followed by a space: tokens for G#1, +, 2
// and the end give "G#1 + 2 <end>". What is already listed is kept when the walk breaks off, with
// a marker telling why.
std::string DisassembleTokens(const uint8_t* tokens, size_t size) {
    std::ostringstream out;
    size_t at = 0;
    while (at + 4 <= size) {
        const uint8_t* t = tokens + at;
        int kind = int16_t(LoadU16(t)), number = int16_t(LoadU16(t + 2));
        // Tested before the full head is required, because the end is recognised by its first four
        // bytes alone and may be the last thing in the buffer.
        if (int32_t(LoadU32(t)) == TokenWords::kEnd) return out.str() + "<end>";
        if (at + kTokenHeadSize > size) break;
        int tokenSize = int16_t(LoadU16(t + 4));
        const uint8_t* data = t + kTokenHeadSize;
        // A size that covers no more than the head, or that runs past the buffer, yields no data.
        // The branches below check dataSize before they read, so a token with too little data
        // falls through to a later, plainer form.
        size_t dataSize = tokenSize > int(kTokenHeadSize) && at + size_t(tokenSize) <= size
                              ? size_t(tokenSize) - kTokenHeadSize
                              : 0;
        using namespace SystemExpressions;
        const bool system = kind == ObjectKind::kSystem;
        if (kind == ObjectKind::kOperator) {
            const char* name = OperatorName(number);
            if (name)
                out << name << ' ';
            else
                out << "op" << number << ' ';
        } else if (system && number == kParenthesis) {
            out << "( ";
        } else if (system && number == kIntegerConstant && dataSize >= 4) {
            out << int32_t(LoadU32(data)) << ' ';
        } else if (system && number == kDoubleConstant && dataSize >= 8) {
            double value;
            std::memcpy(&value, data, 8);
            out << value << ' ';
        } else if (system && number == kTextConstant) {
            // The text stops at its first zero byte or at the end of the data, so an unterminated
            // string is not read past its token.
            out << '"'
                << std::string(reinterpret_cast<const char*>(data),
                               strnlen(reinterpret_cast<const char*>(data), dataSize))
                << "\" ";
        } else if (system && (number == kStoredGlobalValue || number == kStoredGlobalString) &&
                   dataSize >= 6) {
            out << (number == kStoredGlobalValue ? "G#" : "GS#") << LoadU16(data + 4) << ' ';
        } else if (system && SystemFunctionName(number)) {
            out << SystemFunctionName(number) << ' ';
        } else if (kind > 0 && dataSize >= 4) {
            out << '$' << kind << '.' << number << '[' << LoadU16(data) << "->" << LoadU16(data + 2) << "] ";
        } else {
            out << "{" << kind << ':' << number << "} ";
        }
        // A smaller size, zero or negative included, would keep the walk in place or move it
        // backwards.
        if (tokenSize < int(kTokenHeadSize)) return out.str() + "<bad size>";
        // A size that overshoots the buffer ends the loop here, and the listing closes with "<no
        // end>".
        at += size_t(tokenSize);
    }
    return out.str() + "<no end>";
}

std::string DisassembleEventGroups(const uint8_t* groups, size_t size) {
    std::ostringstream out;
    size_t at = 0;
    int index = 0;
    while (at + 2 <= size) {
        int16_t groupSize = int16_t(LoadU16(groups + at));
        if (groupSize == 0) {
            out << "end of program at " << at << '\n';
            return out.str();
        }
        // Group sizes are stored negated: -40 at offset 100 is a group of 40 bytes, and the next
        // one starts at 140. A positive size is therefore broken. Comparing with size - at cannot
        // wrap, since the loop condition keeps at below size.
        if (at + sizeof(EventGroup) > size || groupSize > 0 || size_t(-groupSize) > size - at) {
            out << "broken group at " << at << " (size " << groupSize << ")\n";
            return out.str();
        }
        const uint8_t* g = groups + at;
        int conditions = g[2], actions = g[3];
        char head[128];
        std::snprintf(head, sizeof head, "group %d at %zu: size %d, flags 0x%04X, run words %u %u\n", index,
                      at, -groupSize, LoadU16(g + 4), LoadU16(g + 6), LoadU16(g + 8));
        out << head;
        size_t e = at + sizeof(EventGroup), groupEnd = at + size_t(-groupSize);
        // Conditions and actions are walked as one run, and the counts are only an upper limit:
        // the walk also stops when no further head fits in the group.
        for (int i = 0; i < conditions + actions && e + kActionHeadSize <= groupEnd; ++i) {
            const uint8_t* el = groups + e;
            int elementSize = int16_t(LoadU16(el));
            int kind = int16_t(LoadU16(el + 2)), number = int16_t(LoadU16(el + 4));
            // The sign of the number decides, not the position in the run, so the head length
            // chosen below follows the element itself.
            bool condition = number < 0;
            // The casts to int make the flag byte print as a number instead of a character, and
            // std::dec must restore the base because std::hex stays set on the stream.
            out << "  " << (condition ? "condition " : "action ") << kind << ':' << number << " oi "
                << LoadU16(el + 6) << " ref 0x" << std::hex << LoadU16(el + 8) << " flags 0x" << int(el[10])
                << std::dec << (el[11] & kElementNot ? " NOT" : "");
            if (condition && e + kConditionHeadSize <= groupEnd) out << " id " << LoadU16(el + 14);
            out << '\n';
            // Leaves only this group's elements. The group size has already been checked, so the
            // listing goes on with the next group.
            if (elementSize < int(kActionHeadSize) || e + size_t(elementSize) > groupEnd) {
                out << "    broken element size " << elementSize << '\n';
                break;
            }
            size_t p = e + (condition ? kConditionHeadSize : kActionHeadSize),
                   elementEnd = e + size_t(elementSize);
            // The count is signed: a byte of 0xFF reads as -1 and lists no parameters.
            int8_t count = int8_t(el[12]);
            for (int k = 0; k < count && p + kParameterHeadSize <= elementEnd; ++k) {
                int parameterSize = int16_t(LoadU16(groups + p));
                int type = int16_t(LoadU16(groups + p + 2));
                out << "    param type " << type << " size " << parameterSize << ':';
                if (parameterSize < int(kParameterHeadSize) || p + size_t(parameterSize) > elementEnd) {
                    out << " broken\n";
                    break;
                }
                const uint8_t* data = groups + p + kParameterHeadSize;
                size_t dataSize = size_t(parameterSize) - kParameterHeadSize;
                // The word before the tokens is printed in brackets, and the tokens get only the
                // rest of this parameter, so a missing end token cannot lead into the next one.
                if (IsExpressionType(type) && dataSize >= 2) {
                    out << " [" << LoadU16(data) << "] " << DisassembleTokens(data + 2, dataSize - 2);
                } else {
                    // Other types are dumped as hex, cut at 24 bytes to keep the message short.
                    for (size_t b = 0; b < dataSize && b < 24; ++b) {
                        char hex[4];
                        std::snprintf(hex, sizeof hex, " %02X", data[b]);
                        out << hex;
                    }
                    if (dataSize > 24) out << " ...";
                }
                out << '\n';
                p += size_t(parameterSize);
            }
            // Moves by the element's declared size, not by where the parameters stopped, so a
            // broken parameter does not shift the elements after it.
            e += size_t(elementSize);
        }
        at = groupEnd;
        ++index;
    }
    out << "no end of program\n";
    return out.str();
}

} // namespace zrtest
