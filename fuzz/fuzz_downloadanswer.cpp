// The download's judgement of a server's answer. The input is the head of an
// HTTP answer ("HTTP/1.1 200 OK", header lines, a blank line); its first byte
// sets what the item asks for (copy only a newer file, a date-check handler,
// authentication) and which file date it holds.
#include "components/DownloadAnswer.h"

#include <QList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The status of a status line: the digits after the first blank.
int StatusOf(const QByteArray& line)
{
    const qsizetype blank = line.indexOf(' ');
    if (blank < 0)
        return 0;
    bool ok = false;
    const int status = line.mid(blank + 1, 3).toInt(&ok);
    return ok ? status : 0;
}

[[noreturn]] void Fault(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t flags = data[0];
    const QByteArray head(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    TDownloadItem item;
    item.CopyNewerOnly = (flags & 1) != 0;
    const bool dateCheck = (flags & 2) != 0;
    item.Authenticate = (flags & 4) != 0 ? TDownloadAuthentication::daAuto : TDownloadAuthentication::daNever;
    // From the day count's start to far in the future, and one far before it.
    item.FileDate = (flags & 8) != 0 ? -700000.0 : double(flags >> 4) * 5000.0;

    TDownloadAnswer answer;
    const QList<QByteArray> lines = head.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines.at(i);
        if (line.endsWith('\r'))
            line.chop(1);
        if (i == 0) {
            answer.Status = StatusOf(line);
            continue;
        }
        if (line.isEmpty())
            break;
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        answer.Headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
    }

    const TDownloadJudgement judgement = JudgeDownloadAnswer(answer, item, dateCheck);
    if (judgement.ContentLength < 0)
        Fault("a negative size was taken");
    switch (judgement.Verdict) {
    case TDownloadVerdict::AskLogin:
        if (answer.Status != 401 || item.Authenticate == TDownloadAuthentication::daNever)
            Fault("a login asked for without a 401 that allows one");
        break;
    case TDownloadVerdict::HttpError:
        if (answer.Status < 300)
            Fault("an error reported for a good status");
        break;
    case TDownloadVerdict::NoFileDate:
        if (!item.CopyNewerOnly && !dateCheck)
            Fault("a date asked for when none was needed");
        break;
    case TDownloadVerdict::NotNewer:
        if (!item.CopyNewerOnly || dateCheck || !judgement.HasServerDate)
            Fault("a file skipped without a date to compare");
        break;
    case TDownloadVerdict::TooLarge:
        if (judgement.ContentLength <= TDownloader::MaxBodySize)
            Fault("a size within the limit refused");
        break;
    case TDownloadVerdict::Copy:
        if (answer.Status >= 300 || judgement.ContentLength > TDownloader::MaxBodySize)
            Fault("an answer copied that should not be");
        if ((item.CopyNewerOnly || dateCheck) && !judgement.HasServerDate)
            Fault("an answer copied without the date it needed");
        break;
    }
    return 0;
}
