#pragma once
// How many parameters the routines of the object kinds read, by code: the loader refuses a
// program that stores fewer for a routine, so that no routine is handed a parameter that is
// not there. The system kinds read every parameter through ParameterOrEmpty and need no entry.
#include <cstdint>

// The parameters the routine of (kind, number) reads; 0 where it reads none or the kind's
// routines come from a plug-in.
int RoutineParameterCount(int kind, int number);
