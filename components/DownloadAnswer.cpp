#include "components/DownloadAnswer.h"

#include <QLocale>

#include <cmath>

namespace {

// Dates compared to the millisecond, so that two day counts of the same
// moment built different ways never differ by a rounding.
qint64 Milliseconds(TDateTime value)
{
    return std::llround(value * MSecsPerDay);
}

// The raw value of a header (names in any case; the last one counts), or
// nothing when the answer does not have it.
const QByteArray* RawHeader(const TDownloadAnswer& answer, const char* name)
{
    const QByteArray* value = nullptr;
    for (const auto& pair : answer.Headers)
        if (pair.first.compare(QByteArray(name), Qt::CaseInsensitive) == 0)
            value = &pair.second;
    return value;
}

// An HTTP date in the three forms servers send: RFC 1123 ("Sun, 06 Nov 1994
// 08:49:37 GMT"), RFC 850 ("Sunday, 06-Nov-94 08:49:37 GMT", a two-digit year
// before 70 being of this century) and asctime ("Sun Nov  6 08:49:37 1994"),
// all Greenwich time. Read here rather than by Qt's header parser, which
// reads past the end of some malformed values (a comma at the end).
QDateTime ParseHttpDate(const QByteArray& raw)
{
    // The day's name says nothing the date does not, and the two-digit year
    // would be checked against it in the wrong century: it is left out.
    const QString text = QString::fromLatin1(raw).simplified();
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    const QString rest = comma >= 0 ? text.mid(comma + 1).trimmed() : text.section(QLatin1Char(' '), 1);
    const struct {
        bool afterComma;
        const char* format;
        bool twoDigitYear;
    } forms[] = {{true, "dd MMM yyyy hh:mm:ss 'GMT'", false},
                 {true, "dd-MMM-yy hh:mm:ss 'GMT'", true},
                 {false, "MMM d hh:mm:ss yyyy", false}};
    const QLocale c = QLocale::c();
    for (const auto& form : forms) {
        if (form.afterComma != (comma >= 0))
            continue;
        const QDateTime read = c.toDateTime(rest, QString::fromLatin1(form.format));
        if (!read.isValid())
            continue;
        QDate date = read.date();
        if (form.twoDigitYear && date.year() < 1970)
            date = date.addYears(100);
        return QDateTime(date, read.time(), Qt::UTC);
    }
    return {};
}

} // namespace

TDownloadJudgement JudgeDownloadAnswer(const TDownloadAnswer& answer, const TDownloadItem& item, bool dateCheck)
{
    TDownloadJudgement judgement;
    if (answer.Status == 401 && item.Authenticate != TDownloadAuthentication::daNever) {
        judgement.Verdict = TDownloadVerdict::AskLogin;
        return judgement;
    }
    if (answer.Status >= 300) {
        judgement.Verdict = TDownloadVerdict::HttpError;
        return judgement;
    }

    if (item.CopyNewerOnly || dateCheck) {
        const QByteArray* header = RawHeader(answer, "Last-Modified");
        const QDateTime modified = header ? ParseHttpDate(*header) : QDateTime();
        if (!modified.isValid()) {
            judgement.Verdict = TDownloadVerdict::NoFileDate;
            return judgement;
        }
        judgement.HasServerDate = true;
        judgement.ServerDate = FromQDateTime(modified);
        if (!dateCheck && Milliseconds(judgement.ServerDate) <= Milliseconds(item.FileDate)) {
            judgement.Verdict = TDownloadVerdict::NotNewer;
            return judgement;
        }
    }

    // A size that does not read, or a negative one, is no size at all: the
    // body is then taken as it comes, up to the limit.
    bool ok = false;
    const QByteArray* header = RawHeader(answer, "Content-Length");
    const qint64 length = header ? header->trimmed().toLongLong(&ok) : 0;
    judgement.ContentLength = ok && length > 0 ? length : 0;
    if (judgement.ContentLength > TDownloader::MaxBodySize)
        judgement.Verdict = TDownloadVerdict::TooLarge;
    return judgement;
}
