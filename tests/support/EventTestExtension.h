#pragma once
// An extension kind built in-process, whose routines filter and act on objects through the
// player's adapters as a plug-in's would, and journal what they receive. Each object's value is
// its definitionValue field.
#include "extension-interface/ExtensionEntry.h"

#include <string>
#include <vector>

namespace zrtest {

// Own codes of the test extension.
namespace TestExtension {
// Conditions (stored as -(81 + code)).
inline constexpr int kValue = 0;            // answers the object's value (for comparison parameters)
inline constexpr int kAlways = 1;           // true; journals "cond <object>"
inline constexpr int kHalfAsFloat = 2;      // answers value / 2 as a float
inline constexpr int kJournalArguments = 3; // true; journals "args <p1> <p2>"
inline constexpr int kValueIsOdd = 4;       // true for odd values, without parameters
// Actions (stored as 80 + code).
inline constexpr int kAddToValue = 0;    // value += p1; journals "add <object> <p1>"
inline constexpr int kJournalPair = 1;   // journals "pair <object> <object of p1>"
inline constexpr int kJournalValues = 2; // journals "values <object> <p1> <p2>"
// Expressions (stored as 80 + code).
inline constexpr int kValueExpression = 0; // the object's value
inline constexpr int kHalfExpression = 1;  // value / 2 as a float
inline constexpr int kNameExpression = 2;  // "object <number>"
} // namespace TestExtension

// The journal of the calls, in order.
std::vector<std::string>& TestExtensionJournal();
// A run record whose info holds the test routines; a null condition, action and expression
// follow the working ones, and the counts cover them.
ExtensionRunRecord TestExtensionRecord();

} // namespace zrtest
