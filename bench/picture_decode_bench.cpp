// The floor of a picture search: the time to decode each picture at the
// size the search uses, the files already in memory, on every core; then
// the same with each file read from disk (ReadPicture).
//   picture_decode_bench FILE...
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "pictures/PerceptualHash.h"
#include "pictures/PictureDecode.h"
#include "pictures/SimilarPictures.h"

namespace {
// Loads the files named on the command line into memory, with a TFileItem for each at the same
// index, then makes two timed passes over them through OnEveryCore. The first decodes the bytes
// already held, the second hands the items to ReadPicture. Loading stays outside both times.
double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Threads draw indexes from one shared counter, so a slow picture holds up only its own thread.
// With count 3 and two threads, 0, 1 and 2 go out once each, then each thread draws 3 or more and
// stops. work runs on several threads at once and must allow that.
template <class F>
double OnEveryCore(size_t count, F work) {
  // hardware_concurrency may return 0 when the number is unknown.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::atomic<size_t> next{0};
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> crew;
  for (unsigned t = 0; t < threads; ++t)
    crew.emplace_back([&] {
      for (size_t i; (i = next++) < count;) work(i);
    });
  // The threads refer to next and work, so they must end before this returns.
  for (std::thread& t : crew) t.join();
  return Seconds(start);
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> names(argv + 1, argv + argc), contents;
  std::vector<TFileItem> items;
  for (const std::string& name : names) {
    std::ifstream in(name, std::ios::binary);
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    struct stat st {};
    ::stat(name.c_str(), &st);
    TFileItem item;
    const size_t slash = name.rfind('/');
    // The folder keeps its slash: "a/b.png" gives "a/" and "b.png", a bare "b.png" gives "./".
    item.Path = std::make_shared<const std::string>(slash == name.npos ? std::string("./") : name.substr(0, slash + 1));
    item.Name = slash == name.npos ? name : name.substr(slash + 1);
    item.Size = st.st_size;
    item.Identity = IdentityOf(st);
    items.push_back(item);
  }
  std::atomic<size_t> failed{0};
  const double decode = OnEveryCore(contents.size(), [&](size_t i) {
    const TDecodedPicture p = DecodePicture(reinterpret_cast<const uint8_t*>(contents[i].data()), contents[i].size());
    if (p.Error != TPictureError::None) ++failed;
  });
  const double read = OnEveryCore(items.size(), [&](size_t i) { (void)ReadPicture(items[i]); });
  std::printf("%zu pictures (%zu not decoded), %u threads\n", names.size(), failed.load(),
              std::max(1u, std::thread::hardware_concurrency()));
  std::printf("decode only (in memory): %.3f s, %.0f pictures/s\n", decode, names.size() / decode);
  std::printf("read, decode and hash:   %.3f s, %.0f pictures/s\n", read, names.size() / read);
}
