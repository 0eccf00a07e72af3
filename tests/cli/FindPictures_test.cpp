// quillmere-find --similar-pictures: its options, and its report with a
// stand-in picture search.
#include <gtest/gtest.h>

#include "results/ResultJson.h"

#include <cstdio>
#include <cstdlib>

#include "cli/CommandLine.h"
#include "cli/FindRun.h"
#include "support/MemoryStream.h"

namespace {

// Checks the picture search of the command line tool in two parts: first how its options are
// parsed, then what RunFind writes for a fixed list of pictures. RunPictures hands RunFind a
// lambda in place of the real search; the lambda keeps the settings it was given, lets the test
// send progress messages, and returns the list built by Picture. The tests then compare exit
// status, stdout and stderr as text, or read the JSON back with ParseResultJson. No picture file
// is opened by the lambda.
TSimilarPicture Picture(const std::string& name, uint32_t group, uint32_t width, uint32_t height, int distance,
                        TPictureFormat format = TPictureFormat::Jpeg) {
  TSimilarPicture p;
  p.File.Path = std::make_shared<const std::string>("/photos/");
  p.File.Name = name;
  // The cast comes before the multiplication, so the product is a 64-bit one. Sizes follow the
  // width alone: 4000 wide gives 40000 bytes, 600 wide gives 6000; the summary and size columns
  // expected below rest on this.
  p.File.Size = int64_t(width) * 10;
  p.File.Group = group;
  p.Facts.Width = width;
  p.Facts.Height = height;
  p.Facts.Format = format;
  p.Distance = distance;
  return p;
}

struct TRun {
  int Status;
  std::string Out, Err;
  // Filled in by the lambda of RunPictures, so it tells what RunFind passed on and not what the
  // test asked for.
  TPictureSearch How;
};

// The second argument of RunFind, the file search, is null here, so options must have
// SimilarPictures set. The lambda holds run, work and found by reference, which holds good because
// they outlive the call to RunFind. Both streams are read only after it has returned.
TRun RunPictures(const TFindOptions& options, const std::vector<TSimilarPicture>& found,
                 std::function<void(TPicturesProgress&)> work = nullptr) {
  TMemoryStream out, err;
  TFindStreams streams{out.File(), err.File(), false};
  TRun run;
  const std::string cache = "/nonexistent/cache.sqlite";
  run.Status = RunFind(
      options, nullptr, streams,
      [&](const std::vector<std::string>&, int64_t, const TScanFilter&, const TPictureSearch& how,
          std::vector<TSimilarPicture>& result, TPicturesProgress& progress) {
        run.How = how;
        // Runs before the result is filled in, so messages sent by a test come while the search is
        // still under way.
        if (work) work(progress);
        result = found;
      },
      &cache);
  run.Out = out.Text();
  run.Err = err.Text();
  return run;
}

// Two groups, of three and two pictures, with the members of a group side by side and the one at
// distance 0 first. The tab in the second name shows whether a report escapes it.
const std::vector<TSimilarPicture> kFound = {
    Picture("big.jpg", 1, 4000, 3000, 0), Picture("phone\tcopy.heic", 1, 4000, 3000, 2, TPictureFormat::Heif),
    Picture("small.png", 1, 1000, 750, 6, TPictureFormat::Png), Picture("b1.webp", 2, 800, 600, 0, TPictureFormat::Webp),
    Picture("b2.jpg", 2, 600, 800, 4)};

}  // namespace

TEST(FindPictures, Options) {
  const TCommandLine plain = ParseCommandLine({"--similar-pictures", "/p"});
  ASSERT_EQ(plain.Action, TCommandLine::TAction::Search) << plain.Error;
  EXPECT_TRUE(plain.Options.SimilarPictures);
  EXPECT_EQ(plain.Options.Similarity, kDefaultSimilarity);
  const TCommandLine json = ParseCommandLine({"--similar-pictures", "--json", "/p"});
  ASSERT_EQ(json.Action, TCommandLine::TAction::Search) << json.Error;
  EXPECT_EQ(json.Options.Format, TOutputFormat::Json);
  // Each level must come back from its own printed name, so a level whose name the parser does not
  // know fails here.
  for (TSimilarity level : kSimilarityLevels) {
    const TCommandLine line = ParseCommandLine({"--similar-pictures", "--similarity", SimilarityName(level), "/p"});
    ASSERT_EQ(line.Action, TCommandLine::TAction::Search) << line.Error;
    EXPECT_EQ(line.Options.Similarity, level);
  }
  const std::pair<std::vector<std::string_view>, const char*> errors[] = {
      {{"--similar-pictures", "--similarity", "close", "/p"},
       "invalid LEVEL 'close' (one of nearly-the-same, very-alike, alike, loosely-alike)"},
      {{"--similarity", "alike", "/p"}, "option '--similarity' needs '--similar-pictures'"},
      {{"--similar-pictures", "--similarity"}, "option '--similarity' needs a LEVEL"},
  };
  for (const auto& [args, error] : errors) {
    const TCommandLine line = ParseCommandLine(args);
    EXPECT_EQ(line.Action, TCommandLine::TAction::UsageError);
    // rfind with position 0 looks only at the start of the string, so this is a prefix test: the
    // message may go on after the expected words.
    EXPECT_EQ(line.Error.rfind(error, 0), 0u) << line.Error;
  }
  for (const char* text : {"--similar-pictures", "--similarity LEVEL", "loosely-alike", "EXIF orientation",
                           "$XDG_CACHE_HOME/quillmere/pictures.sqlite"})
    EXPECT_NE(UsageText().find(text), std::string::npos) << text;
}

TEST(FindPictures, TextReportGivesDistanceDimensionsAndFormat) {
  TFindOptions options;
  options.Folders = {"/"};
  options.SimilarPictures = true;
  options.Similarity = TSimilarity::VeryAlike;
  const TRun run = RunPictures(options, kFound);
  EXPECT_EQ(run.Status, 0);
  EXPECT_EQ(run.How.Level, TSimilarity::VeryAlike);
  EXPECT_EQ(run.How.CacheFile, "/nonexistent/cache.sqlite");
  EXPECT_EQ(run.Out,
            "3 pictures\n"
            "  0\t4000x3000\tJPEG\t/photos/big.jpg\n"
            "  2\t4000x3000\tHEIF\t/photos/phone\\x09copy.heic\n"
            "  6\t1000x750\tPNG\t/photos/small.png\n"
            "2 pictures\n"
            "  0\t800x600\tWebP\t/photos/b1.webp\n"
            "  4\t600x800\tJPEG\t/photos/b2.jpg\n");
  EXPECT_EQ(run.Err, "");

  options.Sizes = true;
  options.OmitFirst = true;
  // The heading still says 2 pictures although the first is left out: it counts the group, not the
  // lines below it. The size column is 600 x 10 = 6000.
  EXPECT_EQ(RunPictures(options, {kFound[3], kFound[4]}).Out,
            "2 pictures\n"
            "  4\t600x800\tJPEG\t6000\t/photos/b2.jpg\n");
  options.Sizes = options.OmitFirst = false;
  options.Format = TOutputFormat::Null;
  // The length must be given, since a plain literal would end at its first NUL. 15 + 1 bytes for
  // the first path, 14 + 1 for the second and one more NUL for the end of the group make 32.
  EXPECT_EQ(RunPictures(options, {kFound[3], kFound[4]}).Out, std::string("/photos/b1.webp\0/photos/b2.jpg\0\0", 32));
  options.Format = TOutputFormat::Text;
  options.Summary = TSummaryMode::Only;
  // Freed is what remains after the first picture of each group: 40000 + 10000 in the first and
  // 6000 in the second, 56000 in all.
  EXPECT_EQ(RunPictures(options, kFound).Out, "2 groups, 5 files, 56000 bytes to free\n");
}

TEST(FindPictures, JsonMarksSimilarGroupsWithEachPicturesFacts) {
  TFindOptions options;
  options.Folders = {"/"};
  options.SimilarPictures = true;
  options.Format = TOutputFormat::Json;
  const TRun run = RunPictures(options, kFound);
  EXPECT_EQ(run.Status, 0) << run.Err;
  const TSavedResult saved = ParseResultJson(run.Out);
  ASSERT_EQ(saved.Groups.size(), 2u);
  for (const TSavedGroup& group : saved.Groups) EXPECT_TRUE(group.Similar);
  const TSavedFile& phone = saved.Groups[0].Files[1];
  // The tab is back as a real byte; the \x09 form belongs to the text report.
  EXPECT_EQ(phone.Path, "/photos/phone\tcopy.heic");
  EXPECT_EQ(phone.Distance, 2);
  EXPECT_EQ(phone.Width, 4000u);
  EXPECT_EQ(phone.Height, 3000u);
  EXPECT_EQ(phone.Format, "HEIF");
  // Similar pictures differ in size, here 40000, 40000 and 10000 bytes, so the size of the group
  // is that of its first file.
  EXPECT_EQ(saved.Groups[0].Size, saved.Groups[0].Files[0].Size);
  EXPECT_EQ(saved.Groups[1].Files[1].Distance, 4);
  EXPECT_EQ(saved.Folders, std::vector<std::string>{"/"});
}

TEST(FindPictures, UnreadablePicturesAndCacheTroubleAreTold) {
  TFindOptions options;
  options.Folders = {"/"};
  options.SimilarPictures = true;
  const TRun run = RunPictures(options, kFound, [](TPicturesProgress& progress) {
    progress.PictureUnreadable("/photos/cut.jpg", TPictureError::Truncated);
    progress.CacheTrouble(TCacheTrouble::SetAside, "/c/pictures.sqlite.broken-1");
  });
  EXPECT_EQ(run.Status, 1);  // a picture not read: the result may be incomplete
  EXPECT_EQ(run.Err,
            "quillmere-find: cannot read /photos/cut.jpg: truncated picture\n"
            "quillmere-find: the picture cache was damaged; set aside as /c/pictures.sqlite.broken-1 and begun anew\n");
}
