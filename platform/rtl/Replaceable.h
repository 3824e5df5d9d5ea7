#pragma once
// DPX_REPLACEABLE marks the definition of a source the program reads from outside itself (the
// time, the mouse position, the screen's work area, the desktop's file opener) that a program
// linked with a definition of its own takes in its place. The shipped program has only these;
// the test programs link their own from tests/, so that nothing of theirs is in the product.
#define DPX_REPLACEABLE __attribute__((weak))
