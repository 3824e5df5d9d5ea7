#pragma once
// DPX_REPLACEABLE marks a definition that a program linked with one of its own takes in place of
// this one: a source the program reads from outside itself (the time, the mouse position, the
// screen's work area, the desktop's opener of files), or a way of working that another way must
// match (postings with or without the rows they keep). The shipped program has only these
// definitions; the test programs link theirs from tests/, so that nothing of the tests is in it.
#define DPX_REPLACEABLE __attribute__((weak))
