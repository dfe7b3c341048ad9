/*
 * Hashes the bytes in one MD5 init, update and final pass, then passes the 16-byte digest to toHex
 * for its text.
 */
#include "digest.h"

#include "hex.h"

#include <md5.h>

namespace gatewaysim {

std::string md5Hex(const uint8_t* data, size_t len)
{
    MD5_CTX context;
    uint8_t digest[MD5_DIGEST_LENGTH];
    MD5Init(&context);
    MD5Update(&context, data, len);
    MD5Final(digest, &context);
    return toHex(digest, sizeof(digest), false);
}

} // namespace gatewaysim
