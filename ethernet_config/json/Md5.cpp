/*
 * Computes MD5 digests through the platform's md5.h context calls, and turns a password into the
 * hex text of its digest for sending.
 */
#include "json/Md5.h"

#include "transport/HexText.h"

#include <md5.h>

namespace lansetup {

std::array<uint8_t, 16> md5(const uint8_t* data, size_t length)
{
    MD5_CTX context;
    MD5Init(&context);
    // MD5Update is skipped for empty input, so a zero-length buffer goes straight to MD5Final.
    if (length > 0)
        MD5Update(&context, data, length);
    std::array<uint8_t, 16> digest {};
    MD5Final(digest.data(), &context);
    return digest;
}

std::string passwordDigest(const std::string& password)
{
    auto digest = md5(reinterpret_cast<const uint8_t*>(password.data()), password.size());
    std::string text = hexText(digest.data(), digest.size());
    // Dropping the blanks from the hex text leaves only the digits, 32 for the 16 digest bytes.
    std::erase(text, ' ');
    return text;
}

} // namespace lansetup
