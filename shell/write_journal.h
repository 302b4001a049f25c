#pragma once
// A command's writes under one folder, all or nothing. Before a file there is first replaced,
// removed or created, or a table file's directory is first switched, the journal records how to
// undo it (the old file is kept aside under a hard link, the old directory bytes are copied) and
// makes that record durable. Committing deletes the journal in one step. A process killed before
// that leaves the journal behind, and the next start under the folder's lock puts every file back
// as it was before the command: the folder holds the old state or the new one, never a mix.
//
// The writers reach the journal of the running command through the free functions below, so the
// shared write helpers need no new parameter; without an active journal they do what they did.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace varnok {

class WriteJournal {
 public:
  // Starts journaling the writes under root; the journal and the files kept aside live in
  // journalFolder(root). Only one journal is active at a time.
  explicit WriteJournal(const std::filesystem::path& root);
  // Without commit() the journal stays on disk for recoverInterruptedWrites.
  ~WriteJournal();
  WriteJournal(const WriteJournal&) = delete;
  WriteJournal& operator=(const WriteJournal&) = delete;

  // The command's writes stand: the journal goes, then what was kept aside.
  void commit();

  static std::filesystem::path journalFolder(const std::filesystem::path& root);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Before target is replaced by a rename or created: keeps its present state.
void journalBeforeReplace(const std::filesystem::path& target);
// Before target is rewritten where it is (opened for writing, not renamed over): keeps a copy.
void journalBeforeOverwrite(const std::filesystem::path& target);
// Removes a file so that the journal can bring it back; without a journal, simply removes it.
// Returns whether a file was there.
bool removeFileJournaled(const std::filesystem::path& target);
// Before a file's first bytes (head) are overwritten in place: keeps them and the file's length.
void journalBeforeInPlaceWrite(const std::filesystem::path& file, std::span<const std::uint8_t> head,
                               std::int64_t length);
// The first bytes kept for file by the active journal, if any: the blocks they name stay in use
// until the commit, so an in-place writer must not overwrite them.
std::optional<std::vector<std::uint8_t>> journaledHead(const std::filesystem::path& file);
// Shortening a file written in place waits for the commit, since a rollback may need its tail.
// Returns false when no journal covers file (the caller shortens it now).
bool truncateAfterCommit(const std::filesystem::path& file, std::int64_t length);

// What an interrupted command left under root is undone; the files put back are returned. Only
// for a caller that holds root's lock. Running it again after an interruption finishes the work.
std::vector<std::filesystem::path> recoverInterruptedWrites(const std::filesystem::path& root);
inline constexpr const char* kInterruptedWritesUndone = "上次中断的命令未完成，已将它改动的文件恢复为命令之前的内容：";

}  // namespace varnok
