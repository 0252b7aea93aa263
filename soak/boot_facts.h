// The boot a run is in, as the kernel tells it: its boot id, new at every
// boot, and the seconds since the boot. A board without a battery-backed
// clock may date its runs 1970; these two order them all the same.
#ifndef SOAK_BOOT_FACTS_H
#define SOAK_BOOT_FACTS_H

#include <array>

// "0d5e2b6a-...": 36 characters.
using boot_id_text = std::array<char, 40>;

// From /proc/sys/kernel/random/boot_id; false where it cannot be read.
bool read_boot_id(boot_id_text *id);

// From /proc/uptime; false where it cannot be read.
bool read_uptime(double *seconds);

#endif
