// Arbitrary bytes as the user's command lists ("cmd.xml"). What is read must read
// back the same once written; a file that cannot be read is kept aside, byte for
// byte, before the shipped lists stand in for it.
#include "models/terminal/command_file.h"
#include "scratch_dir.h"

using namespace fuzzsupport;

namespace {

const QString kUser = QStringLiteral("cmd.xml");
const QString kDefault = QStringLiteral("cmd_default.xml");

// A small valid default, so the fall-back has something to read.
constexpr char kDefaultBytes[]
    = "<?xml version=\"1.0\"?><Commands><Protocol name=\"p\"><Item name=\"a\" data=\"01 02\"/></Protocol></Commands>";

void checkRoundTrip(const CommandFile& file)
{
    Check(file.shown.size() <= CommandFile::kMaxShown);
    Check(file.extra.empty() || file.shown.size() == CommandFile::kMaxShown);
    const QByteArray bytes = CommandFileBytes(file);
    Check(WriteScratch(kUser, bytes.constData(), static_cast<size_t>(bytes.size())));
    const auto again = ReadCommandFile(ScratchDir() + kUser);
    Check(again.has_value());
    Check(again->shown == file.shown && again->extra == file.extra);
}

void checkKeptAside(const uint8_t* data, size_t size)
{
    CCommandStore store(ScratchDir() + kUser, ScratchDir() + kUser, ScratchDir() + kDefault);
    const CCommandStore::LoadResult result = store.Load();
    Check(result.fromDefault && result.file.has_value());
    Check(!result.keptCopy.isEmpty());
    const QByteArray kept = ReadScratch(result.keptCopy.mid(ScratchDir().size()));
    Check(kept == QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    Check(store.Save(*result.file));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ClearScratch();
    Check(WriteScratch(kDefault, kDefaultBytes, sizeof kDefaultBytes - 1));
    Check(WriteScratch(kUser, reinterpret_cast<const char*>(data), size));
    if (const auto file = ReadCommandFile(ScratchDir() + kUser))
        checkRoundTrip(*file);
    else
        checkKeptAside(data, size);
    return 0;
}
