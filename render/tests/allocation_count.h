// The global operator new and delete of a test program, replaced so that a test can count the
// allocations that some code makes. Linked into that program alone.
//
// The bodies are in a file of their own: inlined into their callers (a std::vector's
// allocation and its sized delete in one test function), GCC 16 took the std::free in delete for
// a mismatch with the operator new that it saw called (-Wmismatched-new-delete), the two being
// this file's malloc and free.
#pragma once

// Starts counting the calls of operator new (every form), from 0.
void StartCountingAllocations();
// Stops counting and returns how many there were since the start.
int StopCountingAllocations();
