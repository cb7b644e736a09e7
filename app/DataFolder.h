#pragma once

#include "platform/Platform.h"

#include <QString>

// Where the program keeps its tables (Dados), Tarifas.dat and the help page.
//
// One log and one set of settings serve every account of the machine, so an
// installed copy keeps them in one machine-wide folder that the accounts to
// be tracked may write through their group (installed by the package:
// /var/lib/pulsim, group pulsim, set-group-id). A portable copy (a build
// tree, a copy unpacked in a folder of its own) keeps them beside the
// executable. An account that cannot write the machine-wide folder runs on a
// folder of its own and is told why and what to do.
namespace DataFolder {

// The places the choice is made between.
struct TCandidates {
    QString ProgramDir; // the executable's folder
    QString ShippedDir; // the installed copy's shipped files (<prefix>/share/pulsim)
    QString MachineDir; // the machine-wide data folder
    QString AccountDir; // the account's own data folder
    QString Account;    // the account's name, for the advice
};

enum class TKind { Portable, Machine, Account };

struct TChoice {
    TKind Kind = TKind::Portable;
    QString Folder;
    // Where missing shipped files are copied from; empty when there is none
    // beside the program (then its compiled-in copies serve).
    QString SeedDir;
    // What the user must be told about the choice, in full; empty when all
    // is as it should be.
    QString Problem;
};

// The candidates of the running program: the folder of its executable,
// <executable's folder>/../share/pulsim, /var/lib/pulsim and
// ~/.local/share/Pulsim.
TCandidates ForThisProgram(const QString& account);

// A portable copy is one whose Dados beside the executable can be used:
// an existing folder the account may write, or, for a copy that is not
// installed (no shipped folder beside it), a folder the account may write to
// make it in. Every other copy uses the machine-wide folder when the account
// may write it (and its Dados), else the account's own folder, with the
// problem told. The chosen folder is not made here.
TChoice Choose(const TCandidates& candidates);

// Makes the chosen folder ready: created when it is the account's own; in the
// machine-wide folder, Dados and Ajuda made writable by the group; the files
// shipped under SeedDir copied in where missing (the tables and Tarifas.dat
// are the users' from then on, so an upgrade never touches them), and the
// help page replaced when the installed one differs, so it always describes
// the installed version.
void Prepare(const TChoice& choice);

// Whether `problem` should be told now: once per account, until the problem
// changes or goes away (then the next one is told again). The told text is
// kept in the account's registry store.
bool ShouldTell(platform::IRegistry& registry, const QString& problem);

} // namespace DataFolder
