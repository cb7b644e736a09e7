#pragma once

#include "components/Downloader.h"
#include "core/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QPair>

// How a download judges a server's answer from its status and headers alone,
// before a byte of the body is read: whether to ask for a login, report an
// error, skip the file or go on and copy it. Kept apart from the transfer so
// that the judgement can be checked on whatever bytes a server may send.

// The head of an answer as it came in: the status and the raw headers (one
// pair per header name, repeated headers already joined as the HTTP client
// joins them). A name repeated here anyway counts by its last value.
struct TDownloadAnswer {
    int Status = 0;
    QList<QPair<QByteArray, QByteArray>> Headers;
};

enum class TDownloadVerdict {
    AskLogin,   // 401 on an item that may authenticate
    HttpError,  // any other status of 300 and above
    NoFileDate, // the date is needed and the answer has none that reads
    NotNewer,   // CopyNewerOnly and the server's file is not later than FileDate
    TooLarge,   // the announced size is above TDownloader::MaxBodySize
    Copy,       // read the body
};

struct TDownloadJudgement {
    TDownloadVerdict Verdict = TDownloadVerdict::Copy;
    // The server's Last-Modified (Greenwich time, as sent), when it was read.
    bool HasServerDate = false;
    TDateTime ServerDate = 0;
    // The announced body size: 0 when unknown, never negative.
    qint64 ContentLength = 0;
};

// `dateCheck`: an OnFileDateCheck handler is bound, so the date is read (and
// must be there) even without CopyNewerOnly, and the handler, not the
// comparison, decides.
TDownloadJudgement JudgeDownloadAnswer(const TDownloadAnswer& answer, const TDownloadItem& item, bool dateCheck);
