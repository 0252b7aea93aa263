#include "verdict_table.h"

const char *verdict_word(unsigned verdict)
{
    for (const verdict_row &row : verdict_table) {
        if (row.bit == verdict) {
            return row.word;
        }
    }
    return "unknown";
}

bool left_open(unsigned found, unsigned verdict)
{
    for (const verdict_row &row : verdict_table) {
        if ((found & row.bit) != 0 && (row.rules_out & verdict) != 0) {
            return false;
        }
    }
    return true;
}
