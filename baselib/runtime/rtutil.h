// Small free functions of the runtime core: output files, C texts, powers, bits, searches.
#pragma once
#include <cstdint>
#include <cstdio>

FILE* open_output_file(const char* path);
void close_output_file(FILE* stream);
// The caller owns the result and releases it with free; a null text gives an empty one.
char* charcopy(const char* text);
// Takes over owned, which must come from malloc or charcopy; use only the returned pointer
// afterwards.
char* charcat(char* owned, const char* text);
double maxf(double a, double b, double c);
int maxi(int a, int b, int c);
double pow10(int16_t n);
double pow2(uint16_t n);
double ipow(double x, int n);
int32_t pow2_checked(uint16_t n);
// Bit 0 is the highest bit of words[0], and bit 33 is 0x40000000 in words[1].
int bit_test(const uint32_t* words, int i);
void bit_set(uint32_t* words, int i);
void bit_clear(uint32_t* words, int i);
uint32_t bit_field(uint32_t word, int first, int last);
uint32_t bit_reverse(uint32_t word);
void swap_bytes32(void* buffer, int count);
void swap_bytes16(void* buffer, int count);
// Returns 0 both for a match at index 0 and for no match.
int find_char(const char* array, char value, int n);
int find_short(const int16_t* array, int16_t value, int n);
int find_int(const int32_t* array, int32_t value, int n);
