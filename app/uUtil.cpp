/*
 * Holds the program's shared routines: the user name, the allowed-user check, the detail colour
 * and the security password. `ScramblePassword` and `UnscramblePassword` run the same byte shift
 * in opposite directions. `PasswordIsSet` and `CheckSecurityPassword` build on the unscrambling of
 * the stored setting.
 */
#include "app/uUtil.h"

#include "core/Text.h"
#include "core/UserDialogs.h"
#include "data/uDM.h"

#include <algorithm>

const QString PasswordKey = QStringLiteral("Vqlmrza Tzbxoqkp Wyndarfe");

namespace {

QString Shift(const QString& text, const QString& key, int direction)
{
    QString result;
    result.reserve(text.size());
    // Keys shorter than 3 characters leave the text as it is.
    if (key.size() < 3)
        return text;
    int position = 1;
    for (QChar c : text) {
        const int k = ToCp1252(key.at(position - 1));
        // The +256 keeps the sum non-negative before the modulo. For example, a character of 10
        // with a key character of 100 gives 166 going back and 110 going forward.
        const int value = (ToCp1252(c) + direction * k + 256) % 256;
        result += FromCp1252(static_cast<unsigned char>(value));
        ++position;
        // The key index cycles 1 .. length − 2. With a key of length 5, characters 1, 2 and 3 are
        // used, then the index returns to 1.
        if (position == key.size() - 1)
            position = 1;
    }
    return result;
}

} // namespace

QString LoggedOnUserName(platform::ISystemInfo& systemInfo)
{
    return QString::fromStdString(systemInfo.LoggedOnUserName());
}

bool IsAllowedUser(TDM& dm, const QString& userName)
{
    TTable* users = dm.cdsUsuarios;
    // The walk starts at the first user and moves the table's cursor. It stops on the match, or at
    // the end when there is none.
    for (users->First(); !users->Eof(); users->Next())
        if (dm.cdsUsuariosNome->AsString() == userName)
            return true;
    return false;
}

QColor CurrentDetailColor(TDM& dm)
{
    const int value = dm.Setting(dm.cdsConfigDetailColor).AsInteger();
    // Beyond 24 bits the value is no colour of ours (a system colour of
    // another program, a damaged file): black, as for none.
    if (value <= 0 || value > 0xFFFFFF)
        return Qt::black;
    // With red in the low byte, a value of 0xFF gives pure red and 0xFF0000 gives pure blue.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QString ScramblePassword(const QString& text, const QString& key)
{
    return Shift(text, key, +1);
}

bool FitsStoredPassword(const QString& text)
{
    // A character that is not '?' but converts to '?' has no code-page form, so the check fails.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('?') || ToCp1252(c) != '?'; });
}

QString UnscramblePassword(const QString& text, const QString& key)
{
    return Shift(text, key, -1);
}

bool PasswordIsSet(TDM& dm)
{
    return !TrimBlanks(UnscramblePassword(dm.Setting(dm.cdsConfigSenhaSeguranca).AsString(), PasswordKey)).isEmpty();
}

bool CheckSecurityPassword(TDM& dm)
{
    if (!PasswordIsSet(dm))
        return true;
    return UserDialogs().AskSecurityPassword();
}
