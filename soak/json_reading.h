// Reading back the JSON that the soak writes, a line of soak.jsonl at a
// time: a value found where it stands in the line, an object's member by
// its name, an array's elements in turn, and a string, number or truth
// value as C values. No tree is built; a value is a span of the line.
#ifndef SOAK_JSON_READING_H
#define SOAK_JSON_READING_H

#include <cstddef>

// A JSON value as it stands in the text, from begin up to end.
struct json_text {
    const char *begin;
    const char *end;
};

// The whole of text from begin to end as one value, blanks around it
// allowed; false where it is none, or more than one.
bool json_whole(const char *begin, const char *end, json_text *value);

// The value of the member name of object; false where object is no object
// or has no such member.
bool json_member(json_text object, const char *name, json_text *value);

// The next element of array, from *at on (null for the first); false past
// the last, or where array is no array.
bool json_next_element(json_text array, const char **at, json_text *element);

// The value as C: false where it is not of that type, or, for a string,
// longer than size - 1 bytes.
bool json_string(json_text value, char *text, std::size_t size);
bool json_number(json_text value, double *number);
bool json_whole_number(json_text value, long *number);
bool json_truth(json_text value, bool *truth);
bool json_is_null(json_text value);

#endif
