#pragma once
// The program's folders, looked up once here for the hosts (Host.h) and the
// window's help: the catalogue folder, the user's and the installed data
// folders, and a private folder for a file no other user may see.
//
// Where a run finds its catalogue (tabelas.dbf, anexos.dbf, DadosQdl.DBF)
// when no folder is named for it. The candidates, in this order:
//   1. the executable's own folder (the build tree, a copied program);
//   2. the user's data folder, $XDG_DATA_HOME/kvr/ (~/.local/share/kvr/ when
//      XDG_DATA_HOME is unset or not absolute): where an analyst puts the
//      files of a new year without root;
//   3. the installed data folder, share/kvr/ of the installation prefix,
//      found from the executable's folder (bin/../share/kvr/), so an
//      installation into any prefix works.
// The first candidate holding any of the three files is the program folder,
// and all three are read from it: files of different years are never
// mixed, and a folder that lacks one gives the open error naming it there.
// When no candidate holds any, the executable's folder is the program
// folder, as in a plain build. Every folder is an operating-system path
// ending in "/".
#include <string>
#include <vector>

namespace kvr {

// The files of the program folder: the rule catalogue, the reference totals
// and the temporary policy index a run builds there.
inline constexpr const char* kTabelasFile = "tabelas.dbf";
inline constexpr const char* kAnexosFile = "anexos.dbf";
inline constexpr const char* kDadosQdlFile = "DadosQdl.DBF";
inline constexpr const char* kPolicyIndexFile = "apolice.ntx";

// The user's data folder; empty when neither XDG_DATA_HOME nor HOME is set.
std::string UserDataFolder();
// The installed data folder of an executable in `executableFolder`: the
// catalogue's last candidate and the user guide's place.
std::string InstalledDataFolder(const std::string& executableFolder);
// The candidates above, in their order (the user's folder left out when
// there is none).
std::vector<std::string> CatalogueCandidates(const std::string& executableFolder);
// The program folder the run reads its catalogue from.
std::string CatalogueFolder(const std::string& executableFolder);

// A fresh folder of mode 0700 under $XDG_RUNTIME_DIR, else $TMPDIR, else
// /tmp (only absolute bases count), named kvr-index- and six letters or
// digits, with a trailing separator; empty when none can be made. The
// caller removes it. The folders of that name that killed runs left in the
// base are removed first: those of the user's own that hold nothing but an
// apolice.ntx no live process holds (HeldFile.h), so that several runs may
// be under way at once.
std::string MakePrivateFolder();

}  // namespace kvr
