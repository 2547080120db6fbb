// Zero-terminated string helpers of the run-time library, as the validation suite uses them.
//
// StrAlloc keeps a 4-byte size header in front of the characters, so a StrNew string fills its
// heap block to the last byte: a write behind the terminator lands outside the block.
#pragma once

#include <string_view>

char* StrAlloc(unsigned Size);
char* StrNew(std::string_view Text);
void StrDispose(char* Str); // nullptr is allowed
char* StrPCopy(char* Dest, std::string_view Text);
int StrComp(const char* Str1, const char* Str2); // 0 when equal, bytes compared unsigned
