#pragma once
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

// The user's data folder; empty when neither XDG_DATA_HOME nor HOME is set.
std::string UserDataFolder();
// The installed data folder of an executable in `executableFolder`.
std::string InstalledDataFolder(const std::string& executableFolder);
// The candidates above, in their order (the user's folder left out when
// there is none).
std::vector<std::string> CatalogueCandidates(const std::string& executableFolder);
// The program folder the run reads its catalogue from.
std::string CatalogueFolder(const std::string& executableFolder);

}  // namespace kvr
