// The verdicts' working memory: one allocation, sized in one place
// (work_memory_size, judge/judge.h) before any frame is judged, from which
// each step takes what it needs and gives it back when done. A step that
// finds too little left is not judged, and says so, instead of finding
// nothing.
#ifndef CHECKER_FRAME_WORK_MEMORY_H
#define CHECKER_FRAME_WORK_MEMORY_H

#include <cstddef>

struct work_memory {
    unsigned char *base;
    std::size_t size;
    std::size_t used;
    bool ran_short; // a take found too little left
};

// What a take of bytes uses of it, alignment included.
std::size_t memory_for(std::size_t bytes);

// Zeroed bytes aligned for any type; null, with ran_short set, when too
// few are left.
void *take_memory(work_memory *memory, std::size_t bytes);

// Typed, for count elements.
template <typename element> element *take_array(work_memory *memory, std::size_t count)
{
    return static_cast<element *>(take_memory(memory, count * sizeof(element)));
}

// Gives back all taken since used was mark.
void give_back(work_memory *memory, std::size_t mark);

#endif
