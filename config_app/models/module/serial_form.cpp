/*
 * Turns the serial page's typed settings into a SerialRequest and checks both timeouts against
 * their ranges. The request is filled even when a check fails, and only the first failing range
 * sets errorKey.
 */
#include "models/module/serial_form.h"

#include "foundation/text_numbers.h"

namespace {

constexpr int kMinTimeoutMs = 100;
constexpr int kMaxTimeoutMs = 100000;
constexpr int kMinCharTimeoutMs = 1;
constexpr int kMaxCharTimeoutMs = 1000;

} // namespace

SerialFormCheck CheckSerialForm(const SerialForm& form)
{
    SerialFormCheck check;
    SerialRequest& r = check.request;
    r.portName = form.port.trimmed();
    r.baudRate = ParseDecimalLenient(form.baudRate);
    r.dataBits = ParseDecimalLenient(form.dataBits);
    r.stopBits = form.stopBitsIndex == 0 ? 0 : 2;
    r.parity = form.parityIndex;
    r.timeoutMs = ParseDecimalLenient(form.timeout);
    r.charTimeoutMs = ParseDecimalLenient(form.charTimeout);
    // The texts come from the parsed numbers, so each edit shows the value that was actually
    // checked and sent rather than what was typed.
    check.timeoutText = QString::number(r.timeoutMs);
    check.charTimeoutText = QString::number(r.charTimeoutMs);
    if (r.timeoutMs < kMinTimeoutMs || r.timeoutMs > kMaxTimeoutMs)
        check.errorKey = "tip_com_time_out_input_err";
    else if (r.charTimeoutMs < kMinCharTimeoutMs || r.charTimeoutMs > kMaxCharTimeoutMs)
        check.errorKey = "tip_com_char_time_out_input_err";
    return check;
}
