// Runs one end-to-end case: the real program against a private copy of an emulated machine,
// in a temporary working directory, compared byte for byte with the case's expected output.
//
//   korb_e2e_runner <program> <case folder>... <fixtures folder>
//
// A case folder holds:
//   cmd              the arguments, one per line (an empty file: no arguments)
//   stdout           the expected standard output, byte for byte
//   status           the expected exit status (0 to 255, as the shell shows it)
//   fixture          optional: the name of a machine in the fixtures folder
//   fixture.json     optional: a machine of the case's own (instead of fixture)
//                    (with neither, the emulator creates its built-in default machine)
//   controller       optional: the name of a JSON Patch (RFC 6902) in the fixtures folder,
//                    applied to the first RAID controller of that machine before the run
//   state.json       optional: {"<JSON pointer>": value, ...} that the machine must hold after
//                    the run
//   files/           optional: files copied into the working directory before the run
//   files.expected/  optional: files the working directory must hold after the run
//   <expected>.from  instead of an expected file (stdout, or one of files.expected/): the
//                    expected text is another case's file ("alilog_default/stdout", under the
//                    cases folder) with <expected>.patch applied, a unified diff (diff -u) of
//                    the sections in which this case differs; every line is still compared
//   images           optional: lines "<file name> <image name>": firmware image files made in
//                    the working directory before the run (the names of e2e_images.h)
//   normalise        optional: lines "<regex>\t<replacement>" (ECMAScript syntax) applied to
//                    the actual output and to the actual files before they are compared (for
//                    texts that change from run to run, such as time stamps)
//   machine          optional: how the state file is laid out before the run, one directive a
//                    line, after the fixture is copied: "fifo", "directory", "link <target>" (a
//                    symbolic link; a relative target lies in the case's temporary directory,
//                    and the path must still be a link after the run), "size <bytes>" (a sparse
//                    file of that size), "repeat <count> <text>" (the text appended count times)
//   stderr           optional: the expected standard error, the temporary directory shown as
//                    <tmp>
//   untouched        optional, empty: the state file must be as it was before the run (the
//                    same bytes, or the same kind of file)
//   setup            optional: lines run in the working directory after files/ is copied:
//                    "link <name> <target>" (a symbolic link), "fifo <name>", "dir <name>",
//                    "fill <name> <count>" (appends count '#' bytes to the file)
//   stdout.to        optional: a path standard output is written to instead (/dev/full);
//                    the expected standard output is then empty
//   absent           optional: names the working directory must not hold after the run
//   text             optional, empty: the command prints text whatever its output word asks
//                    (help, the event log); without it the standard output of a command whose
//                    last argument is J must be exactly one JSON document
//   statuses         instead of cmd and the expected files of a command: a table of commands
//                    run in turn on the one machine, a line each, "<exit status> <argument>
//                    ..." (arguments split at blanks; '#' begins a comment line); only the
//                    exit status is compared, and the standard output of a J line must be one
//                    JSON document
//   steps/           instead of cmd, stdout, status, stderr, stdout.to and untouched: several commands run
//                    in turn on the one machine, one subfolder each, in the order of their
//                    names ("1-add", "2-show"), each with those files of its own (untouched:
//                    this command left the state file as the one before it found it); the
//                    other files are the case's and hold for the whole run (state.json and
//                    files.expected after the last command)
//
// With KORB_E2E_UPDATE=1 the runner writes the actual output and status into the case instead
// of comparing them; KORB_E2E_KEEP=1 keeps the temporary directory.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/runner/e2e_images.h"

#include <nlohmann/json.hpp>

#include "emu/state.h"

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

const int kTimeoutSeconds = 120;

bool readFile(const fs::path &path, std::string &text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool writeFile(const fs::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) result.push_back(line);
  return result;
}

// The texts' lines, each with its line end (the last may have none).
std::vector<std::string> linesWithEnds(const std::string &text) {
  std::vector<std::string> result;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    result.push_back(text.substr(at, end - at));
    at = end;
  }
  return result;
}

// Applies a unified diff to the text; false with the reason when a hunk does not fit it.
bool applyPatch(const std::string &base, const std::string &patch, std::string &out,
                std::string &why) {
  const std::vector<std::string> from = linesWithEnds(base);
  const std::vector<std::string> hunkLines = lines(patch);
  size_t next = 0;  // the first line of the base not yet copied
  out.clear();
  for (size_t i = 0; i < hunkLines.size();) {
    unsigned long start = 0, count = 1;
    if (hunkLines[i].compare(0, 4, "@@ -") != 0) {
      ++i;  // the ---/+++ header
      continue;
    }
    const char *at = hunkLines[i].c_str() + 4;
    char *end = nullptr;
    start = std::strtoul(at, &end, 10);
    if (*end == ',') count = std::strtoul(end + 1, &end, 10);
    // A hunk that removes nothing names the line after which it adds.
    const size_t first = count == 0 ? start : start - 1;
    if (start == 0 && count != 0) {
      why = "a hunk starts at line 0";
      return false;
    }
    if (first < next || first > from.size()) {
      why = "a hunk starts at line " + std::to_string(start) + ", out of order or past the end";
      return false;
    }
    for (; next < first; ++next) out += from[next];
    // The hunk's lines: ' ' kept, '-' removed, '+' added; "\ No newline" ends the line before
    // it without a line end.
    std::vector<std::pair<char, std::string>> body;
    for (++i; i < hunkLines.size() && hunkLines[i].compare(0, 3, "@@ ") != 0; ++i) {
      const std::string &line = hunkLines[i];
      if (!line.empty() && line[0] == '\\') {
        if (!body.empty()) body.back().second.pop_back();
      } else if (!line.empty() && (line[0] == ' ' || line[0] == '-' || line[0] == '+')) {
        body.emplace_back(line[0], line.substr(1) + "\n");
      } else if (line.empty()) {
        body.emplace_back(' ', "\n");
      }
    }
    for (const auto &item : body) {
      if (item.first == '+') {
        out += item.second;
        continue;
      }
      if (next >= from.size() || from[next] != item.second) {
        why = "line " + std::to_string(next + 1) + " reads \"" +
              (next < from.size() ? from[next].substr(0, from[next].find('\n')) : "<end>") +
              "\", the patch expects \"" + item.second.substr(0, item.second.find('\n')) + "\"";
        return false;
      }
      if (item.first == ' ') out += item.second;
      ++next;
    }
  }
  for (; next < from.size(); ++next) out += from[next];
  return true;
}

// The expected text of an expected file of a case: the file itself, or the file named by its
// ".from" with its ".patch" applied. False (with the reason in report) when there is neither
// or the patch does not apply.
bool expectedText(const fs::path &caseDir, const fs::path &file, std::string &text,
                  std::string &report) {
  if (readFile(file, text)) return true;
  std::string from;
  if (!readFile(file.string() + ".from", from) || lines(from).empty()) {
    text.clear();
    return false;
  }
  const fs::path base = caseDir.parent_path() / lines(from)[0];
  std::string baseText, patch, why;
  if (!readFile(base, baseText)) {
    report += file.filename().string() + ".from: cannot read " + base.string() + "\n";
    return false;
  }
  if (!readFile(file.string() + ".patch", patch)) {
    text = baseText;
    return true;
  }
  if (!applyPatch(baseText, patch, text, why)) {
    report += file.filename().string() + ".patch does not apply to " + lines(from)[0] + ": " +
              why + "\n";
    return false;
  }
  return true;
}

// Writes an expected text in update mode: the file itself, or for a ".from" file the patch
// (diff -u) from the file it names; the base case is to be updated first.
void writeExpected(const fs::path &caseDir, const fs::path &file, const std::string &text) {
  std::string from;
  if (!readFile(file.string() + ".from", from) || lines(from).empty()) {
    writeFile(file, text);
    return;
  }
  const fs::path actual = file.string() + ".actual";
  const fs::path patch = file.string() + ".patch";
  writeFile(actual, text);
  const std::string command = "diff -u --label '" + lines(from)[0] + "' --label '" +
                              file.filename().string() + "' '" +
                              (caseDir.parent_path() / lines(from)[0]).string() + "' '" +
                              actual.string() + "' > '" + patch.string() + "'";
  const int status = std::system(command.c_str());
  fs::remove(actual);
  if (status == 0) fs::remove(patch);  // no difference: the base as it is
}

struct Run {
  std::string out;
  std::string err;
  int status = -1;
  std::string failure;  // why the program did not end normally
};

// Runs the program in the working directory with the machine's environment.
Run runProgram(const std::string &program, const std::vector<std::string> &arguments,
               const fs::path &workDir, const fs::path &machine, const fs::path &home,
               const std::string &stdoutTo) {
  Run run;
  int outPipe[2], errPipe[2];
  if (pipe(outPipe) != 0 || pipe(errPipe) != 0) {
    run.failure = std::string("pipe: ") + std::strerror(errno);
    return run;
  }
  pid_t child = fork();
  if (child < 0) {
    run.failure = std::string("fork: ") + std::strerror(errno);
    return run;
  }
  if (child == 0) {
    int devNull = open("/dev/null", O_RDONLY);
    if (devNull >= 0) dup2(devNull, STDIN_FILENO);
    int out = stdoutTo.empty() ? outPipe[1] : open(stdoutTo.c_str(), O_WRONLY);
    if (out < 0) _exit(125);
    dup2(out, STDOUT_FILENO);
    dup2(errPipe[1], STDERR_FILENO);
    close(outPipe[0]);
    close(errPipe[0]);
    if (chdir(workDir.c_str()) != 0) _exit(126);
    setenv("ARVOCLI_EMULATOR", machine.c_str(), 1);
    setenv("ARVOCLI_EMULATOR_FAST_CLOCK", "1", 1);
    setenv("HOME", home.c_str(), 1);
    // Dates the controllers keep in local time read the same on every machine.
    setenv("TZ", "UTC0", 1);
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.c_str()));
    for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(outPipe[1]);
  close(errPipe[1]);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&run.out, &run.err};
  int openPipes = 2;
  bool timedOut = false;
  while (openPipes > 0) {
    int ready = poll(fds, 2, kTimeoutSeconds * 1000);
    if (ready == 0) {
      timedOut = true;
      kill(child, SIGKILL);
      break;
    }
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;
        --openPipes;
      }
    }
  }
  for (pollfd &fd : fds)
    if (fd.fd >= 0) close(fd.fd);
  int waitStatus = 0;
  waitpid(child, &waitStatus, 0);
  if (timedOut) {
    run.failure = "no end after " + std::to_string(kTimeoutSeconds) + " seconds";
  } else if (WIFEXITED(waitStatus)) {
    run.status = WEXITSTATUS(waitStatus);
  } else if (WIFSIGNALED(waitStatus)) {
    run.failure = "ended by signal " + std::to_string(WTERMSIG(waitStatus));
  }
  return run;
}

// The actual output with the case's substitutions applied.
std::string normalised(const fs::path &caseDir, const std::string &output) {
  std::string rules;
  if (!readFile(caseDir / "normalise", rules)) return output;
  std::string text = output;
  for (const std::string &rule : lines(rules)) {
    size_t tab = rule.find('\t');
    if (rule.empty() || tab == std::string::npos) continue;
    text = std::regex_replace(text, std::regex(rule.substr(0, tab)), rule.substr(tab + 1));
  }
  return text;
}

// Where the two texts first differ, with the lines around it.
std::string describeDifference(const std::string &expected, const std::string &actual) {
  std::vector<std::string> want = lines(expected), got = lines(actual);
  size_t line = 0;
  while (line < want.size() && line < got.size() && want[line] == got[line]) ++line;
  std::ostringstream text;
  text << "first difference at line " << line + 1 << "\n";
  for (size_t i = line; i < want.size() && i < line + 5; ++i) text << "  expected: " << want[i] << "\n";
  for (size_t i = line; i < got.size() && i < line + 5; ++i) text << "  actual:   " << got[i] << "\n";
  if (line >= want.size() && line >= got.size()) text << "  (the texts differ in their line ends)\n";
  return text.str();
}

bool checkState(const fs::path &caseDir, const fs::path &machine, std::string &report) {
  std::string expectedText, stateText;
  if (!readFile(caseDir / "state.json", expectedText)) return true;
  if (!readFile(machine, stateText)) {
    report += "the machine's state file was not written\n";
    return false;
  }
  nlohmann::json expected = nlohmann::json::parse(expectedText, nullptr, false);
  nlohmann::json state = nlohmann::json::parse(stateText, nullptr, false);
  if (expected.is_discarded() || !expected.is_object() || state.is_discarded()) {
    report += "state.json or the machine's state is no JSON object\n";
    return false;
  }
  bool good = true;
  for (auto item = expected.begin(); item != expected.end(); ++item) {
    nlohmann::json::json_pointer pointer(item.key());
    if (!state.contains(pointer)) {
      report += "state: " + item.key() + " is missing\n";
      good = false;
    } else if (state.at(pointer) != item.value()) {
      report += "state: " + item.key() + " is " + state.at(pointer).dump() + ", expected " +
                item.value().dump() + "\n";
      good = false;
    }
  }
  return good;
}

// The setup lines of the case; false with a report when one cannot be carried out.
bool runSetup(const fs::path &caseDir, const fs::path &workDir, std::string &report) {
  std::string text;
  if (!readFile(caseDir / "setup", text)) return true;
  for (const std::string &line : lines(text)) {
    std::istringstream words(line);
    std::string verb, name, value;
    words >> verb >> name >> value;
    if (verb.empty()) continue;
    const fs::path target = workDir / name;
    bool done = false;
    if (verb == "link") {
      done = symlink(value.c_str(), target.c_str()) == 0;
    } else if (verb == "fifo") {
      done = mkfifo(target.c_str(), 0644) == 0;
    } else if (verb == "dir") {
      done = mkdir(target.c_str(), 0755) == 0;
    } else if (verb == "fill") {
      std::ofstream out(target, std::ios::binary | std::ios::app);
      out << std::string(static_cast<size_t>(std::atol(value.c_str())), '#');
      done = static_cast<bool>(out);
    }
    if (!done) {
      report += "setup line \"" + line + "\" failed\n";
      return false;
    }
  }
  return true;
}

bool checkAbsent(const fs::path &caseDir, const fs::path &workDir, std::string &report) {
  std::string text;
  if (!readFile(caseDir / "absent", text)) return true;
  bool good = true;
  for (const std::string &name : lines(text)) {
    struct stat st;
    if (!name.empty() && lstat((workDir / name).c_str(), &st) == 0) {
      report += "file " + name + " exists, expected none\n";
      good = false;
    }
  }
  return good;
}

bool checkFiles(const fs::path &caseDir, const fs::path &workDir, std::string &report) {
  fs::path expectedDir = caseDir / "files.expected";
  if (!fs::is_directory(expectedDir)) return true;
  bool good = true;
  for (const fs::directory_entry &entry : fs::recursive_directory_iterator(expectedDir)) {
    if (!entry.is_regular_file() || entry.path().extension() == ".patch") continue;
    fs::path file = entry.path();
    if (file.extension() == ".from") file.replace_extension();
    fs::path relative = fs::relative(file, expectedDir);
    std::string expected, actual;
    if (!expectedText(caseDir, file, expected, report)) {
      good = false;
      continue;
    }
    if (!readFile(workDir / relative, actual)) {
      report += "file " + relative.string() + " was not written\n";
      good = false;
      continue;
    }
    actual = normalised(caseDir, actual);
    if (expected != actual) {
      report += "file " + relative.string() + ": " + describeDifference(expected, actual);
      good = false;
    }
  }
  return good;
}

// Makes the image files the case's "images" file names in the working directory; false with
// the reason.
bool makeImages(const fs::path &caseDir, const fs::path &workDir, std::string &report) {
  std::string text;
  if (!readFile(caseDir / "images", text)) return true;
  for (const std::string &line : lines(text)) {
    std::istringstream words(line);
    std::string file, name;
    words >> file >> name;
    if (file.empty()) continue;
    std::vector<uint8_t> bytes;
    if (!e2e_images::make(name, &bytes)) {
      report = "no image is named \"" + name + "\"";
      return false;
    }
    fw_images::writeFile((workDir / file).string(), bytes);
  }
  return true;
}

// Lays the state file out as the case's "machine" directives say; false with the reason.
bool layOutMachine(const fs::path &caseDir, const fs::path &tmp, const fs::path &machine,
                   bool *linked, std::string &report) {
  std::string text;
  if (!readFile(caseDir / "machine", text)) return true;
  for (const std::string &line : lines(text)) {
    std::istringstream words(line);
    std::string directive;
    words >> directive;
    bool done = true;
    if (directive == "fifo") {
      done = mkfifo(machine.c_str(), 0644) == 0;
    } else if (directive == "directory") {
      done = mkdir(machine.c_str(), 0755) == 0;
    } else if (directive == "link") {
      std::string target;
      words >> target;
      fs::path to = target[0] == '/' ? fs::path(target) : tmp / target;
      done = symlink(to.c_str(), machine.c_str()) == 0;
      *linked = true;
    } else if (directive == "size") {
      unsigned long long size = 0;
      words >> size;
      int fd = open(machine.c_str(), O_WRONLY | O_CREAT, 0644);
      done = fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0;
      if (fd >= 0) close(fd);
    } else if (directive == "repeat") {
      unsigned long long count = 0;
      std::string piece;
      words >> count >> piece;
      std::ofstream out(machine, std::ios::binary | std::ios::app);
      for (unsigned long long i = 0; i < count; ++i) out << piece;
      done = static_cast<bool>(out);
    } else if (!directive.empty()) {
      report += "machine: unknown directive \"" + directive + "\"\n";
      return false;
    }
    if (!done) {
      report += "machine: \"" + line + "\" failed: " + std::strerror(errno) + "\n";
      return false;
    }
  }
  return true;
}

// What the state file is: its kind and, for a regular file, its bytes.
std::string stateFingerprint(const fs::path &machine) {
  struct stat st;
  if (stat(machine.c_str(), &st) != 0) return "absent";
  std::string kind = std::to_string(st.st_mode & S_IFMT) + " " + std::to_string(st.st_size) + "\n";
  std::string bytes;
  if (S_ISREG(st.st_mode) && st.st_size < (1 << 24) && readFile(machine, bytes)) kind += bytes;
  return kind;
}

// Standard error as the case's file holds it: the temporary directory shown as <tmp>.
std::string errorText(const fs::path &caseDir, const fs::path &tmp, std::string err) {
  const std::string dir = tmp.string();
  for (size_t at = err.find(dir); at != std::string::npos; at = err.find(dir, at)) {
    err.replace(at, dir.size(), "<tmp>");
  }
  return normalised(caseDir, err);
}

// The expected text is the command's (the case's, or its step's); the rules are the case's.
bool checkStderr(const fs::path &caseDir, const fs::path &command, const fs::path &tmp,
                 const std::string &err, std::string &report) {
  std::string expected;
  if (!readFile(command / "stderr", expected)) return true;
  const std::string actual = errorText(caseDir, tmp, err);
  if (actual == expected) return true;
  report += "standard error: " + describeDifference(expected, actual);
  return false;
}

// A command ending in the output word J.
bool jsonCommand(const std::vector<std::string> &arguments) {
  return !arguments.empty() && (arguments.back() == "J" || arguments.back() == "j");
}

// Under J a script reads standard output as one JSON document, whole: a console note before
// or after it, a second document or nothing at all breaks that.
bool checkOneJsonDocument(const std::string &out, const std::string &label, std::string &report) {
  try {
    const nlohmann::json document = nlohmann::json::parse(out);
    return !document.is_discarded();
  } catch (const nlohmann::json::exception &e) {
    report += label + "standard output under J is not one JSON document: " + e.what() + "\n";
    return false;
  }
}

// Runs the case's table of commands and exit statuses on its machine; false with a report
// line for every command that ended otherwise.
bool runStatusTable(const std::string &program, const fs::path &caseDir, const fs::path &workDir,
                    const fs::path &machine, const fs::path &tmp, std::string &report,
                    std::string &errors) {
  std::string text;
  readFile(caseDir / "statuses", text);
  bool good = true;
  size_t number = 0;
  for (const std::string &line : lines(text)) {
    ++number;
    std::istringstream words(line);
    std::string expected;
    if (!(words >> expected) || expected[0] == '#') continue;
    std::vector<std::string> arguments;
    for (std::string word; words >> word;) arguments.push_back(word);
    const std::string label = "line " + std::to_string(number) + " (" + line + "): ";
    Run run = runProgram(program, arguments, workDir, machine, tmp, std::string());
    if (!run.err.empty()) errors += label + run.err;
    if (!run.failure.empty()) {
      report += label + "the program " + run.failure + "\n";
      good = false;
      continue;
    }
    if (run.status != std::atoi(expected.c_str())) {
      report += label + "exit status " + std::to_string(run.status) + ", expected " + expected +
                "\n";
      good = false;
    }
    if (jsonCommand(arguments)) good = checkOneJsonDocument(run.out, label, report) && good;
  }
  return good;
}

}  // namespace

// The machine of the fixture (the built-in one without), its first RAID controller changed by
// the patch, written to the path: the empty text, or what went wrong.
std::string patchedMachine(const fs::path &fixture, const fs::path &patch, const fs::path &out) {
  try {
    nlohmann::json base = {{"extends", "default"}};
    std::string text;
    if (!fixture.empty()) {
      if (!readFile(fixture, text)) return "cannot read " + fixture.string();
      base = nlohmann::json::parse(text);
    }
    nlohmann::json machine = emu::expandMachine(base);
    if (!readFile(patch, text)) return "cannot read " + patch.string();
    const nlohmann::json operations = nlohmann::json::parse(text);
    for (nlohmann::json &port : machine["ports"]) {
      if (port.contains("controller")) {
        port["controller"] = port["controller"].patch(operations);
        writeFile(out, machine.dump(1));
        return std::string();
      }
    }
    return "the machine has no RAID controller";
  } catch (const std::exception &e) {
    return e.what();
  }
}

// Runs one case: 0 when it holds, 1 when it does not, 2 when it cannot be run.
static int runCase(const std::string &program, fs::path caseDir, const fs::path &fixtures, bool update) {
  caseDir = fs::absolute(caseDir).lexically_normal();
  if (caseDir.filename().empty()) caseDir = caseDir.parent_path();  // a trailing slash

  // The commands of the case: its own files, or one step folder each.
  std::vector<fs::path> steps;
  const bool table = fs::exists(caseDir / "statuses");
  if (table) {
    // the table holds the commands
  } else if (fs::is_directory(caseDir / "steps")) {
    for (const fs::directory_entry &entry : fs::directory_iterator(caseDir / "steps")) {
      if (entry.is_directory()) steps.push_back(entry.path());
    }
    std::sort(steps.begin(), steps.end());
  } else {
    steps.push_back(caseDir);
  }
  for (const fs::path &step : steps) {
    if (!fs::exists(step / "cmd")) {
      std::cerr << step << ": no cmd file\n";
      return 2;
    }
  }

  std::string tmpTemplate = (fs::temp_directory_path() / "korb-e2e-XXXXXX").string();
  if (mkdtemp(&tmpTemplate[0]) == nullptr) {
    std::cerr << "mkdtemp: " << std::strerror(errno) << "\n";
    return 2;
  }
  const fs::path tmp = tmpTemplate;
  const fs::path workDir = tmp / "work";
  const fs::path machine = tmp / "emulator.json";
  fs::create_directories(workDir);

  std::string fixtureName;
  fs::path fixture;
  if (fs::exists(caseDir / "fixture.json")) {
    fixture = caseDir / "fixture.json";
  } else if (readFile(caseDir / "fixture", fixtureName)) {
    std::vector<std::string> name = lines(fixtureName);
    if (!name.empty()) fixture = fixtures / name[0];
  }
  std::error_code error;
  std::string patchName;
  if (readFile(caseDir / "controller", patchName) && !lines(patchName).empty()) {
    std::string failure = patchedMachine(fixture, fixtures / lines(patchName)[0], machine);
    if (!failure.empty()) {
      std::cerr << "cannot set the case up: " << failure << "\n";
      fs::remove_all(tmp);
      return 2;
    }
  } else if (!fixture.empty()) {
    fs::copy_file(fixture, machine, error);
  }
  if (!error && fs::is_directory(caseDir / "files"))
    fs::copy(caseDir / "files", workDir, fs::copy_options::recursive, error);
  std::string report;
  if (!error && !makeImages(caseDir, workDir, report)) {
    std::cerr << "cannot set the case up: " << report << "\n";
    fs::remove_all(tmp);
    return 2;
  }
  bool linked = false;
  if (error || !layOutMachine(caseDir, tmp, machine, &linked, report)) {
    std::cerr << "cannot set the case up: " << (error ? error.message() : report) << "\n";
    fs::remove_all(tmp);
    return 2;
  }
  if (!runSetup(caseDir, workDir, report)) {
    std::cerr << caseDir.filename().string() << " failed:\n" << report;
    fs::remove_all(tmp, error);
    return 2;
  }
  bool good = true, ran = true;
  std::string errors;
  if (table && !update) good = runStatusTable(program, caseDir, workDir, machine, tmp, report, errors);
  for (const fs::path &step : steps) {
    const std::string label = step == caseDir ? std::string() : step.filename().string() + ": ";
    std::string cmdText;
    readFile(step / "cmd", cmdText);
    const bool untouched = fs::exists(step / "untouched");
    const std::string before = untouched ? stateFingerprint(machine) : std::string();

    std::string stdoutTo;
    if (readFile(step / "stdout.to", stdoutTo)) {
      std::vector<std::string> to = lines(stdoutTo);
      stdoutTo = to.empty() ? std::string() : to[0];
    }
    const std::vector<std::string> arguments = lines(cmdText);
    Run run = runProgram(program, arguments, workDir, machine, tmp, stdoutTo);
    if (!run.err.empty()) errors += label + run.err;
    if (!run.failure.empty()) {
      report += label + "the program " + run.failure + "\n";
      good = ran = false;
      break;
    }
    if (jsonCommand(arguments) && stdoutTo.empty() && !fs::exists(step / "text")) {
      good = checkOneJsonDocument(run.out, label, report) && good;
    }
    std::string actual = normalised(caseDir, run.out);
    if (update) {
      writeExpected(caseDir, step / "stdout", actual);
      writeFile(step / "status", std::to_string(run.status) + "\n");
      if (fs::exists(step / "stderr")) writeFile(step / "stderr", errorText(caseDir, tmp, run.err));
      std::cout << "updated " << caseDir.filename().string()
                << (label.empty() ? std::string() : "/" + step.filename().string()) << "\n";
      continue;
    }
    std::string expected, statusText, stepReport;
    if (!expectedText(caseDir, step / "stdout", expected, stepReport) && !stepReport.empty()) {
      report += label + stepReport;
      good = false;
      continue;
    }
    readFile(step / "status", statusText);
    int expectedStatus = std::atoi(statusText.c_str());
    if (expected != actual) {
      stepReport += "standard output: " + describeDifference(expected, actual);
    }
    if (run.status != expectedStatus) {
      stepReport += "exit status " + std::to_string(run.status) + ", expected " +
                    std::to_string(expectedStatus) + "\n";
    }
    checkStderr(caseDir, step, tmp, run.err, stepReport);
    if (untouched && stateFingerprint(machine) != before) stepReport += "the state file changed\n";
    if (!stepReport.empty()) {
      report += label + stepReport;
      good = false;
    }
  }
  if (ran && !update) {
    good = checkState(caseDir, machine, report) && good;
    good = checkFiles(caseDir, workDir, report) && good;
    good = checkAbsent(caseDir, workDir, report) && good;
    struct stat st;
    if (linked && (lstat(machine.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))) {
      report += "the state file is no symbolic link any more\n";
      good = false;
    }
  }

  if (!good) {
    std::cerr << caseDir.filename().string() << " failed:\n" << report;
    if (!errors.empty()) std::cerr << "standard error:\n" << errors;
  }
  const char *keep = std::getenv("KORB_E2E_KEEP");
  if (keep != nullptr && std::string(keep) == "1") {
    std::cerr << "kept " << tmp << "\n";
  } else {
    fs::remove_all(tmp, error);
  }
  return good ? 0 : 1;
}

int main(int argc, char **argv) {
  if (argc < 4) {
    std::cerr << "usage: korb_e2e_runner <program> <case folder>... <fixtures folder>\n";
    return 2;
  }
  const std::string program = fs::absolute(argv[1]).string();
  const fs::path fixtures = fs::absolute(argv[argc - 1]);
  const bool update = std::getenv("KORB_E2E_UPDATE") != nullptr &&
                      std::string(std::getenv("KORB_E2E_UPDATE")) == "1";
  // Every case runs, and the worst outcome is the runner's; a failed case names itself.
  int worst = 0;
  for (int i = 2; i < argc - 1; ++i) worst = std::max(worst, runCase(program, argv[i], fixtures, update));
  return worst;
}
