/*
 * Scans the format once, copying characters and replacing each %s with the next argument. With
 * {"3","5"}, "%s of %s%%" becomes "3 of 5%"; a %s past the last argument adds nothing.
 */
#include "foundation/text_format.h"

QString FormatText(const QString& format, std::initializer_list<QString> args)
{
    QString out;
    auto next = args.begin();
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar d = format[i + 1];
            if (d == QLatin1Char('%')) {
                out += c;
                ++i;
                continue;
            }
            if (d == QLatin1Char('s')) {
                if (next != args.end())
                    out += *next++;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
