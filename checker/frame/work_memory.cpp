/*
 * Hands out zeroed pieces of one buffer in stack order: used is the top, and lowering it to a mark
 * ends every later take at once.
 */
#include "work_memory.h"

#include <cstring>

namespace {

// Enough for any of the types the steps keep.
constexpr std::size_t alignment = 16;

} // namespace

std::size_t memory_for(std::size_t bytes)
{
    return (bytes + alignment - 1) / alignment * alignment;
}

void *take_memory(work_memory *memory, std::size_t bytes)
{
    const std::size_t taken = memory_for(bytes);
    // The sum used + taken could wrap; this subtraction cannot while used is at most size.
    if (memory->base == nullptr || taken > memory->size - memory->used) {
        memory->ran_short = true;
        return nullptr;
    }
    unsigned char *start = memory->base + memory->used;
    memory->used += taken;
    std::memset(start, 0, taken);
    return start;
}

void give_back(work_memory *memory, std::size_t mark)
{
    memory->used = mark;
}
