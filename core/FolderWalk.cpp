// SPDX-License-Identifier: MIT
#include "core/FolderWalk.h"

#include "common/codeCommon.h"
#include "platform/Directory.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace core {

FolderWalk::FolderWalk(FileFound found, KeepGoing keepGoing)
    : mFound(std::move(found))
    , mKeepGoing(std::move(keepGoing))
{ }

FolderWalk::Go FolderWalk::walk(const QByteArray &folder)
{
    using Kind = host::DirectoryEntry::Kind;
    // The folders still to read, the next one last: no recursion, however deep the tree.
    std::vector<QByteArray> pending { host::cleanPath(folder) };
    while (!pending.empty()) {
        const QByteArray current = std::move(pending.back());
        pending.pop_back();
        std::optional<std::vector<host::DirectoryEntry>> entries;
        if (host::isReadableDirectory(current))
            entries = host::readDirectory(current);
        if (!entries) {
            ++mUnreadable;
            continue;
        }
        host::sortByName(*entries);
        const auto firstFolder = std::stable_partition(
            entries->begin(), entries->end(), [](const host::DirectoryEntry &entry) {
                return entry.kind != Kind::Directory && entry.kind != Kind::LinkToDirectory;
            });

        const QByteArray prefix = codeCommon::WithSeparator(current);
        int sinceAsked = 0;
        for (auto file = entries->begin(); file != firstFolder; ++file) {
            mFound(prefix, file->name);
            if (++sinceAsked == kBatch) {
                sinceAsked = 0;
                if (mKeepGoing() == Go::Stop)
                    return Go::Stop;
            }
        }
        for (auto child = entries->end(); child != firstFolder;) {
            --child;
            if (child->kind == Kind::Directory)
                pending.push_back(host::childPath(current, child->name));
        }
        if (mKeepGoing() == Go::Stop)
            return Go::Stop;
    }
    return Go::On;
}

} // namespace core
