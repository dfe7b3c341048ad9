/*
 * Uploads a firmware image over TCP to kUploadPort. It sends the image in kPieceSize pieces and
 * reports progress after each one. It then reads replies for up to kReplyAttempts reads, looking
 * for a success or failure text. The last reply and whether the device refused are kept in
 * m_lastReply and m_refused.
 */
#include "stream/FirmwareUpload.h"

#include "api/BindAddress.h"
#include "api/Logger.h"
#include "api/ResultCode.h"
#include "transport/LinkFactory.h"

#include <algorithm>
#include <cstring>

namespace lansetup {

namespace {

const char kSuccessText[] = "Firmware upgrade successful";
const char kFailureText[] = "Firmware upgrade failed";

} // namespace

FirmwareUpload::FirmwareUpload(std::string address, const std::atomic<bool>* stop)
    : m_address(std::move(address))
    , m_stop(stop)
{
}

int FirmwareUpload::run(const uint8_t* image, size_t length, NX_ProgressCallback progress, int userValue)
{
    auto stopped = [this] { return m_stop && *m_stop; };
    Logger::info("[Upgrade] TCP connect %s:%d ... \n", m_address.c_str(), kUploadPort);
    auto link = linkFactory().tcp(m_address, kUploadPort, bindAddress());
    Communication& client = *link;
    client.linkStopFlag(m_stop);
    if (!client.Connect()) {
        Logger::info("[Upgrade] TCP connect failed! \n");
        return stopped() ? kStopped : kCommunicationError;
    }
    Logger::info("[Upgrade] Send firmware file, len=%zu ... \n", length);
    // An empty image sends nothing and reports no progress, going straight to the reply wait.
    for (size_t offset = 0; offset < length; offset += kPieceSize) {
        // The last piece carries the remainder. With three pieces the reports are 0, 33.3 and
        // 66.7, so 100 is never reported here.
        size_t piece = std::min(kPieceSize, length - offset);
        if (stopped())
            return kStopped;
        if (!client.Send(image + offset, piece, kSendTimeoutMs)) {
            Logger::info("[Upgrade] Send firmware file failed at %zu of %zu !\n", offset, length);
            return stopped() ? kStopped : kCommunicationError;
        }
        // The share reported is where the piece just sent started.
        if (progress)
            progress(userValue, static_cast<float>(static_cast<double>(offset) / static_cast<double>(length) * 100.0));
    }
    // Replies may come in parts; the verdict is searched in everything received.
    std::string received;
    // Every read counts as an attempt, including timeouts and empty reads, so the wait is bounded
    // by kReplyAttempts times kReplyTimeoutMs.
    for (int attempt = 0; attempt < kReplyAttempts; ++attempt) {
        char reply[kReplyCapacity + 1] = {};
        long count = client.Recv(reinterpret_cast<uint8_t*>(reply), kReplyCapacity, kReplyTimeoutMs);
        // The stop flag is checked after each read, so a stop takes effect within one reply
        // timeout.
        if (stopped())
            return kStopped;
        if (count <= 0)
            continue;
        // count is at most kReplyCapacity, so the terminator stays inside the buffer.
        reply[count] = '\0';
        m_lastReply.assign(reply, static_cast<size_t>(count));
        received += m_lastReply;
        if (received.find(kSuccessText) != std::string::npos)
            return kSuccess;
        if (received.find(kFailureText) != std::string::npos) {
            // Lets the caller tell an explicit refusal from a missing verdict; both return
            // kResponseFailed.
            m_refused = true;
            return kResponseFailed;
        }
    }
    return kResponseFailed;
}

} // namespace lansetup
