#include "components/DownloadAnswer.h"

#include <QNetworkRequest>

#include <cmath>

namespace {

// Dates compared to the millisecond, so that two day counts of the same
// moment built different ways never differ by a rounding.
qint64 Milliseconds(TDateTime value)
{
    return std::llround(value * MSecsPerDay);
}

// The header's value read by the same rules the HTTP client applies to its
// replies (a request and a reply share Qt's header parser).
QVariant KnownHeader(const TDownloadAnswer& answer, const char* name, QNetworkRequest::KnownHeaders header)
{
    const QByteArray wanted(name);
    const QByteArray* value = nullptr;
    for (const auto& pair : answer.Headers)
        if (pair.first.compare(wanted, Qt::CaseInsensitive) == 0)
            value = &pair.second;
    if (!value)
        return {};
    QNetworkRequest parser;
    parser.setRawHeader(wanted, *value);
    return parser.header(header);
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
        const QDateTime modified = KnownHeader(answer, "Last-Modified", QNetworkRequest::LastModifiedHeader).toDateTime();
        if (!modified.isValid()) {
            judgement.Verdict = TDownloadVerdict::NoFileDate;
            return judgement;
        }
        judgement.HasServerDate = true;
        judgement.ServerDate = FromQDateTime(modified.toUTC());
        if (!dateCheck && Milliseconds(judgement.ServerDate) <= Milliseconds(item.FileDate)) {
            judgement.Verdict = TDownloadVerdict::NotNewer;
            return judgement;
        }
    }

    // A size that does not read, or a negative one, is no size at all: the
    // body is then taken as it comes, up to the limit.
    bool ok = false;
    const qint64 length = KnownHeader(answer, "Content-Length", QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    judgement.ContentLength = ok && length > 0 ? length : 0;
    if (judgement.ContentLength > TDownloader::MaxBodySize)
        judgement.Verdict = TDownloadVerdict::TooLarge;
    return judgement;
}
