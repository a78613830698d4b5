// A disk that fails under a run (a read error of a data file, no space for
// the index or an output): the run ends with the engine's or the output's
// error, the line before it gives the system's reason in Portuguese, and the
// JSON report's erro names the file and the reason. A failed output keeps
// the earlier file of its name, the log that was written whole ends with the
// failure, and the report counts no row that no file holds. The failures
// are made by a library preloaded into kvr-cli (FailingIo.cpp), which also
// makes memory run out in the middle of a command.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/Cp1252.h"
#include "tests/hardening/CliProcess.h"
#include "tests/support/TempDir.h"

namespace kvr::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::string Read(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  for (size_t at = 0, next; at < text.size(); at = next + end.size()) {
    if ((next = text.find(end, at)) == std::string::npos) next = text.size();
    lines.push_back(text.substr(at, next - at));
  }
  return lines;
}

// The failure kvr-cli meets while the object lives.
class TFailingDisk {
 public:
  TFailingDisk(const std::string& file, const char* operation, int error, long from = 0) {
    Keep("ASAN_OPTIONS", savedAsan_);
    Keep("LSAN_OPTIONS", savedLsan_);
    Set("LD_PRELOAD", KVR_FAILING_IO_PATH);
    // A sanitized kvr-cli accepts a library loaded before its runtime, and
    // leaves alone what system libraries leak on a failed write.
    Set("ASAN_OPTIONS", Joined(savedAsan_, "verify_asan_link_order=0"));
    Set("LSAN_OPTIONS", Joined(savedLsan_, std::string("print_suppressions=0:suppressions=") + KVR_FAILING_IO_SUPPRESSIONS));
    Set("KVR_FAIL_FILE", file);
    Set("KVR_FAIL_OP", operation);
    Set("KVR_FAIL_ERRNO", std::to_string(error));
    Set("KVR_FAIL_FROM", std::to_string(from));
  }
  ~TFailingDisk() {
    for (const char* name : {"LD_PRELOAD", "ASAN_OPTIONS", "LSAN_OPTIONS", "KVR_FAIL_FILE", "KVR_FAIL_OP",
                             "KVR_FAIL_ERRNO", "KVR_FAIL_FROM"})
      ::unsetenv(name);
    if (savedAsan_) Set("ASAN_OPTIONS", *savedAsan_);
    if (savedLsan_) Set("LSAN_OPTIONS", *savedLsan_);
  }

 private:
  static void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }
  static void Keep(const char* name, std::optional<std::string>& saved) {
    if (const char* value = std::getenv(name)) saved = value;
  }
  static std::string Joined(const std::optional<std::string>& options, const std::string& more) {
    return options ? *options + ":" + more : more;
  }
  std::optional<std::string> savedAsan_, savedLsan_;
};

class DiskFailureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"tabelas.dbf", "anexos.dbf", "DadosQdl.DBF", "riscos.dbf", "sinistros.dbf"})
      fs::copy_file(fs::path(KVR_EXAMPLE_DATA_DIR) / name, Path(name));
    fs::create_directory(Path("saida"));
    WriteEarlierOutputs();
  }
  void WriteEarlierOutputs() const {
    for (const char* name : {"saida/log.txt", "saida/f.csv", "saida/r.json", "log.txt", "f.csv", "r.json"})
      std::ofstream(Path(name)) << "earlier";
  }
  std::string Path(const std::string& name) const { return dir_.Path(name); }
  TCliResult Criticar(const std::string& log, const std::string& findings, const std::string& report,
                      const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"criticar",      "--program-dir", dir_.Dir(), "--output", log,
                                     "--findings",    findings,        "--report-json", report};
    args.insert(args.end(), more.begin(), more.end());
    args.insert(args.end(), {Path("riscos.dbf"), Path("sinistros.dbf")});
    return RunCli(args);
  }
  // The last two lines of standard error: where, then the error.
  static std::vector<std::string> LastTwo(const TCliResult& result) {
    const std::vector<std::string> lines = Lines(result.err, "\n");
    return lines.size() < 2 ? lines : std::vector<std::string>(lines.end() - 2, lines.end());
  }
  static json Report(const std::string& path) { return json::parse(Read(path)); }

  TTempDir dir_;
};

TEST_F(DiskFailureTest, InputAndIndexFailuresGiveTheSystemsReason) {
  const std::string risks = Path("riscos.dbf"), index = Path("apolice.ntx");
  const std::string io = "erro de entrada/sa\u00edda", full = "sem espa\u00e7o no dispositivo";
  const struct {
    const char* name;
    std::string file;
    const char* operation;
    int error;
    long from;
    std::string message, where;
  } attacks[] = {
      {"risks header unreadable", "/riscos.dbf", "read", EIO, 0,
       "TSmartDBF.InternalOpen: File \"" + risks + "\" is not DBF file.",
       "Erro no arquivo \"" + risks + "\": " + io + "."},
      {"risks records unreadable", "/riscos.dbf", "read", EIO, 16384,
       "TSmartDBF.GetRecord: Read error \"" + risks + "\"", ": " + io + "."},
      {"no room for the index", "/apolice.ntx", "reserve", ENOSPC, 0,
       "TNTXBuffers.Flash: Write error in \"" + index + "\"", "Erro no arquivo \"" + index + "\": " + full + "."},
      {"index header not written", "/apolice.ntx", "write", ENOSPC, 0,
       "TNTXFile.WriteHeader: Write error in \"" + index + "\"",
       "Erro no arquivo \"" + index + "\": " + full + "."},
  };
  for (const auto& attack : attacks) {
    TCliResult result;
    {
      TFailingDisk disk(attack.file, attack.operation, attack.error, attack.from);
      result = Criticar(Path("log.txt"), Path("f.csv"), Path("r.json"));
    }
    EXPECT_EQ(result.status, 1) << attack.name;
    const std::vector<std::string> last = LastTwo(result);
    ASSERT_EQ(last.size(), 2u) << attack.name << result.err;
    EXPECT_EQ(last[1], attack.message) << attack.name;
    EXPECT_TRUE(last[0].ends_with(attack.where)) << attack.name << ": " << last[0];
    const json erro = Report(Path("r.json"))["erro"];
    EXPECT_EQ(erro["motivo"], attack.error == EIO ? io : full) << attack.name;
    EXPECT_FALSE(fs::exists(index)) << attack.name;
  }
}

// One output in the folder "saida" meets a full disk; the others are
// written beside the data files. The workbook's scratch files, in the
// system's temporary folder, may meet it there too.
TEST_F(DiskFailureTest, AFailedOutputKeepsItsEarlierFileAndTheOthersNameIt) {
  const std::string full = "sem espa\u00e7o no dispositivo";
  const struct {
    const char* name;
    bool log, findings, report;  // which one is in the failing folder
    const char* findingsName;
    const char* failing;  // what the failing files' paths hold, in "saida"
    std::string reason;   // the error's own reason
    bool scratchThere = false;  // "saida" is the temporary folder
  } attacks[] = {
      {"findings", false, true, false, "f.csv", "#", full},  // the unnamed files there
      {"log", true, false, false, "f.csv", "#", full},
      {"JSON report", false, false, true, "f.csv", "#", full},
      {"findings workbook", false, true, false, "f.xlsx", "f.xlsx.kvr-tmp-",
       "erro ao compactar a planilha: " + full},
      {"findings workbook's scratch", false, true, false, "f.xlsx", "#", full, true},
  };
  for (const auto& attack : attacks) {
    WriteEarlierOutputs();
    const std::string log = Path(attack.log ? "saida/log.txt" : "log.txt");
    const std::string findings = Path(std::string(attack.findings ? "saida/" : "") + attack.findingsName);
    const std::string report = Path(attack.report ? "saida/r.json" : "r.json");
    const std::string failed = attack.log ? log : attack.findings ? findings : report;
    std::ofstream(failed) << "earlier";
    TCliResult result;
    const char* const tmpdir = std::getenv("TMPDIR");
    const std::optional<std::string> savedTmpdir = tmpdir ? std::optional<std::string>(tmpdir) : std::nullopt;
    if (attack.scratchThere) ::setenv("TMPDIR", Path("saida").c_str(), 1);
    {
      TFailingDisk disk(Path("saida/") + attack.failing, "write", ENOSPC);
      result = Criticar(log, findings, report);
    }
    if (savedTmpdir)
      ::setenv("TMPDIR", savedTmpdir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    EXPECT_EQ(result.status, 1) << attack.name;
    const std::string error = "N\u00e3o foi poss\u00edvel gravar \"" + failed + "\": " + attack.reason + ".";
    const std::string where = "Erro no arquivo \"" + failed + "\": sem espa\u00e7o no dispositivo.";
    EXPECT_EQ(LastTwo(result), (std::vector<std::string>{where, error})) << attack.name;
    EXPECT_EQ(Read(failed), "earlier") << attack.name;
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("saida")), fs::directory_iterator()),
              attack.findingsName == std::string("f.xlsx") ? 4 : 3)
        << attack.name << ": nothing left behind";
    ::unlink(Path("saida/f.xlsx").c_str());
    if (!attack.log) {
      const std::vector<std::string> lines = Lines(Read(log), "\r\n");
      ASSERT_GE(lines.size(), 2u);
      EXPECT_EQ(Cp1252ToUtf8(lines[lines.size() - 2]), where) << attack.name;
      EXPECT_EQ(Cp1252ToUtf8(lines.back()), error) << attack.name;
    }
    if (!attack.report) {
      const json written = Report(report);
      EXPECT_EQ(written["erro"]["arquivo"], failed) << attack.name;
      EXPECT_EQ(written["erro"]["motivo"], "sem espa\u00e7o no dispositivo") << attack.name;
      const size_t rows = attack.findings ? 0 : Lines(Read(findings), "\r\n").size() - 1;  // the header
      EXPECT_EQ(written["ocorrencias"]["quantidade"], rows) << attack.name;
    }
  }
}

// The findings file's disk fills after its first rows, while the run goes
// on: the rows made on the run's thread (--threads 1) or on the writer's
// own (more threads), the run ends the same way, with the same texts.
TEST_F(DiskFailureTest, AFindingsFileFullMidwayEndsTheRunAsOnOneThread) {
  for (const char* name : {"f.csv", "f.jsonl"}) {
    const std::string findings = Path(std::string("saida/") + name);
    std::vector<std::string> ends[2];
    for (const char* threads : {"1", "4"}) {
      std::ofstream(findings) << "earlier";
      TCliResult result;
      {
        TFailingDisk disk(Path("saida/#"), "write", ENOSPC, 65536);
        result = Criticar(Path("log.txt"), findings, Path("r.json"), {"--threads", threads});
      }
      EXPECT_EQ(result.status, 1) << name << threads;
      EXPECT_EQ(Read(findings), "earlier") << name << threads;
      const std::vector<std::string> log = Lines(Read(Path("log.txt")), "\r\n");
      ASSERT_GE(log.size(), 2u);
      const json report = Report(Path("r.json"));
      std::vector<std::string>& end = ends[threads[0] == '4'];
      end = LastTwo(result);
      end.insert(end.end(), {log[log.size() - 2], log.back(), report["erro"].dump(), report["ocorrencias"].dump()});
    }
    EXPECT_EQ(ends[1], ends[0]) << name;
    EXPECT_EQ(ends[0][0], "Erro no arquivo \"" + findings + "\": sem espa\u00e7o no dispositivo.") << name;
  }
}

// The last step of an output, its flush to disk or its rename over the
// earlier file, fails: the run ends with that output's error, the earlier
// file stays, nothing is left beside it, and the log, put in place last,
// ends with the failure like any other output's; the JSON report, put in
// place after the findings and the page, names it and counts no row of
// findings that did not take their place.
TEST_F(DiskFailureTest, AFailedFlushOrRenameKeepsTheEarlierFileAndTheOthersNameIt) {
  const struct {
    const char* name;
    const char* option;
    const char* file;     // the failing output, in "saida"
    const char* failing;  // what the failing file's path holds there
    const char* operation;
  } attacks[] = {
      {"JSON report renamed", "--report-json", "r.json", "r.json", "rename"},
      {"JSON report flushed", "--report-json", "r.json", "#", "sync"},
      {"findings renamed", "--findings", "f.csv", "f.csv", "rename"},
      {"page renamed", "--report-html", "p.html", "p.html", "rename"},
  };
  const std::string io = "erro de entrada/sa\u00edda";
  for (const auto& attack : attacks) {
    WriteEarlierOutputs();
    const std::string failed = Path(std::string("saida/") + attack.file);
    std::ofstream(failed) << "earlier";
    std::vector<std::string> args = {"criticar", "--program-dir", dir_.Dir(), "--output", Path("log.txt")};
    for (const auto& [option, file] : {std::pair{"--report-json", "r.json"}, {"--findings", "f.csv"},
                                       {"--report-html", "p.html"}})
      args.insert(args.end(), {option, option == std::string(attack.option) ? failed : Path(file)});
    args.insert(args.end(), {Path("riscos.dbf"), Path("sinistros.dbf")});
    const auto entries = [&] {
      return std::distance(fs::directory_iterator(Path("saida")), fs::directory_iterator());
    };
    const auto before = entries();
    TCliResult result;
    {
      TFailingDisk disk(Path("saida/") + attack.failing, attack.operation, EIO);
      result = RunCli(args);
    }
    EXPECT_EQ(result.status, 1) << attack.name;
    const std::string error = "N\u00e3o foi poss\u00edvel gravar \"" + failed + "\": " + io + ".";
    const std::string where = "Erro no arquivo \"" + failed + "\": " + io + ".";
    EXPECT_EQ(LastTwo(result), (std::vector<std::string>{where, error})) << attack.name;
    EXPECT_EQ(Read(failed), "earlier") << attack.name;
    EXPECT_EQ(entries(), before) << attack.name << ": nothing left behind";
    const std::vector<std::string> lines = Lines(Read(Path("log.txt")), "\r\n");
    ASSERT_GE(lines.size(), 2u) << attack.name;
    EXPECT_EQ(Cp1252ToUtf8(lines[lines.size() - 2]), where) << attack.name;
    EXPECT_EQ(Cp1252ToUtf8(lines.back()), error) << attack.name;
    if (attack.option == std::string("--report-json")) continue;
    const json written = Report(Path("r.json"));
    EXPECT_EQ(written["situacao"], "erro") << attack.name;
    ASSERT_TRUE(written["erro"].is_object()) << attack.name;
    EXPECT_EQ(written["erro"]["arquivo"], failed) << attack.name;
    EXPECT_EQ(written["erro"]["motivo"], io) << attack.name;
    const bool findingsKept = attack.option == std::string("--findings");
    EXPECT_EQ(written["ocorrencias"]["quantidade"] == 0, findingsKept) << attack.name;
    EXPECT_EQ(written["ocorrencias"]["completo"], !findingsKept) << attack.name;
  }
}

// An error that is not the system's (a lack of memory, a library's own
// error) arises while a data file is read on one thread (a worker's failure
// only leaves its records to the run's thread): the command ends as on any
// error of its own, with the Portuguese text as the last line of standard error
// and status 1; criticar's report says the run failed with that text, the
// index keeps the earlier file, and no temporary file is left behind.
TEST_F(DiskFailureTest, AnErrorNotOfTheSystemEndsTheCommandAsItsOwnWould) {
  const struct {
    const char* operation;
    std::string text;
  } failures[] = {{"memory", "Mem\u00f3ria insuficiente."}, {"length", "Erro inesperado no programa."}};
  const auto entries = [&] { return std::distance(fs::directory_iterator(Path("saida")), fs::directory_iterator()); };
  for (const auto& failure : failures) {
    for (const bool index : {false, true}) {
      WriteEarlierOutputs();
      std::ofstream(Path("saida/i.ntx")) << "earlier";
      const auto before = entries();
      TCliResult result;
      {
        TFailingDisk disk("/riscos.dbf", failure.operation, 0, 16384);
        result = index ? RunCli({"index", "--key", "apolice", "--threads", "1", "--output", Path("saida/i.ntx"),
                                 Path("riscos.dbf")})
                       : Criticar(Path("saida/log.txt"), Path("saida/f.csv"), Path("saida/r.json"), {"--threads", "1"});
      }
      const std::string name = std::string(failure.operation) + (index ? " index" : " criticar");
      EXPECT_EQ(result.status, 1) << name << result.err;
      const std::vector<std::string> last = LastTwo(result);
      ASSERT_FALSE(last.empty()) << name;
      EXPECT_EQ(last.back(), failure.text) << name;
      EXPECT_EQ(entries(), before) << name << ": nothing left behind";
      EXPECT_FALSE(fs::exists(Path("apolice.ntx"))) << name;
      if (index) {
        EXPECT_EQ(Read(Path("saida/i.ntx")), "earlier") << name;
        continue;
      }
      const json report = Report(Path("saida/r.json"));
      EXPECT_EQ(report["situacao"], "erro") << name;
      EXPECT_EQ(report["erro"]["mensagem"], failure.text) << name;
    }
  }
}

}  // namespace
}  // namespace kvr::test
