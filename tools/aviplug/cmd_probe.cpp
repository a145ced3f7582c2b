// aviplug probe: what the plug-in says of each file, through the flat
// description or, with --tree, through the component objects. Directories
// (with -r) are probed in parallel, every .avi below them, in a stable order.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "commands.h"
#include "file_view.h"
#include "options.h"
#include "output.h"

namespace tool {

namespace {

namespace fs = std::filesystem;

bool IsAviName(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext == ".avi";
}

// The files to probe, in the order given; a directory's files sorted.
bool CollectFiles(const std::vector<std::string>& paths, bool recursive, std::vector<std::string>& files,
                  std::string& error) {
  for (const std::string& path : paths) {
    std::error_code ec;
    if (!fs::is_directory(path, ec)) {
      files.push_back(path);
      continue;
    }
    if (!recursive) {
      error = path + " is a directory (-r probes the files below it)";
      return false;
    }
    std::vector<std::string> found;
    for (fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file(ec) && IsAviName(it->path())) found.push_back(it->path().string());
    }
    if (ec) {
      error = "cannot walk " + path + ": " + ec.message();
      return false;
    }
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
  }
  return true;
}

unsigned int ParseJobs(const std::string& text) {
  if (text.empty()) {
    const unsigned int cores = std::thread::hardware_concurrency();
    return cores != 0 ? cores : 1;
  }
  unsigned int jobs = 0;
  for (char c : text) {
    if (c < '0' || c > '9' || jobs > 1000) return 0;
    jobs = jobs * 10 + static_cast<unsigned int>(c - '0');
  }
  return jobs;
}

}  // namespace

int RunProbe(const std::vector<std::string>& args) {
  Options options;
  std::string error;
  if (!options.Parse(args, {"--plugin", "--jobs"}, {"--json", "--tree", "-r"}, error)) return Fail(error, 2);
  if (options.Positional().empty()) return Fail("probe takes one or more FILEs (or -r DIR)", 2);
  const unsigned int jobs = ParseJobs(options.Value("--jobs"));
  if (jobs == 0) return Fail("--jobs takes a number from 1 to 1000", 2);
  std::vector<std::string> files;
  if (!CollectFiles(options.Positional(), options.Has("-r"), files, error)) return Fail(error, 2);
  Plugin plugin;
  if (!plugin.Load(options.Value("--plugin"), error)) return Fail(error);

  // Every file gets its own source and calls; the plug-in keeps no state
  // between independent descriptions, so they run side by side.
  const bool tree = options.Has("--tree");
  std::vector<FileView> views(files.size());
  std::atomic<size_t> next{0};
  auto worker = [&] {
    for (size_t i; (i = next.fetch_add(1)) < files.size();) {
      views[i] = tree ? DescribeTree(plugin, files[i]) : DescribeFlat(plugin, files[i]);
    }
  };
  std::vector<std::thread> threads;
  const size_t count = std::min<size_t>(jobs, files.size());
  for (size_t t = 1; t < count; ++t) threads.emplace_back(worker);
  worker();
  for (std::thread& t : threads) t.join();

  int status = 0;
  if (options.Has("--json")) {
    JsonWriter json;
    json.BeginArray();
    for (const FileView& v : views) WriteJson(json, v);
    json.EndArray();
    std::printf("%s\n", json.Text().c_str());
  } else {
    for (const FileView& v : views) PrintText(v);
  }
  for (const FileView& v : views) {
    if (!v.error.empty()) status = Fail(v.error);
  }
  return status;
}

}  // namespace tool
