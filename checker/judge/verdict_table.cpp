/*
 * Scans verdict_table for a verdict's row or word, and for whether found verdicts rule another
 * out.
 */
#include "verdict_table.h"

const char *verdict_word(unsigned verdict)
{
    const verdict_row *row = verdict_of(verdict);
    return row != nullptr ? row->word : "unknown";
}

const verdict_row *verdict_of(unsigned verdict)
{
    for (const verdict_row &row : verdict_table) {
        if (row.bit == verdict) {
            return &row;
        }
    }
    return nullptr;
}

bool left_open(unsigned found, unsigned verdict)
{
    // Only rules_out counts: green leaves unfilled open, ruling it out just in part.
    for (const verdict_row &row : verdict_table) {
        if ((found & row.bit) != 0 && (row.rules_out & verdict) != 0) {
            return false;
        }
    }
    return true;
}
