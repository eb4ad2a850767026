#pragma once

#include <cstddef>
#include <cstdint>

// The body cipher: AES-128 in CBC chaining whose first block takes no
// initialisation vector (a zero IV), the plaintext padded to whole blocks;
// then a trailer block (15 filler bytes and r = n mod 16) encrypted on its
// own; then the MD5 of the padded plaintext in clear. For a plaintext of n
// bytes (n >= 1) with m = n rounded up to 16, the output is m + 32 bytes.
//
// OpenSSL cipher and digest contexts are kept per thread and re-keyed only
// when the key changes.

// m + 32 for n >= 1; 0 for n = 0.
uint64_t clt_encrypted_length(uint64_t n);

// Returns m + 32, or -1 (n = 0, output too small, key bits not 128, cipher
// failure).
int32_t clt_encrypt(const uint8_t* key, int key_bits, const uint8_t* plaintext, uint32_t n,
                    uint8_t* output, uint32_t capacity);

// Returns the plaintext length, or -1 (length not a multiple of 16 or below
// 48, length - 32 above capacity, trailer count above 15, digest mismatch).
// Needs `capacity` >= length - 32: the last block is written whole.
int32_t clt_decrypt(const uint8_t* key, int key_bits, const uint8_t* input, uint32_t length,
                    uint8_t* output, uint32_t capacity);

// MD5 of n bytes into 16 output bytes; false (output zeroed) when the
// library offers no MD5.
bool clt_md5(const void* data, size_t n, uint8_t* digest16);
