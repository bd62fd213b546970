/*
 * Copies the items of one profile, in either direction, and reports to the JobTally how each one
 * ended: copied, partial, missing, left out or failed. The caller describes the job once in a
 * ProfileItemsCopy, whose options() go with each copy. leave_out_by_choice has to run before
 * copy_profile_folders, which acts on the marks it sets; loose files have a pair of functions
 * instead, one to copy them and one to record them as left out.
 */
#include "jobs/profile_items.h"

#include "copy/copy_engine.h"
#include "copy/name_claims.h"
#include "copy/written_files.h"
#include "env/errors.h"
#include "env/fs_queries.h"

namespace vellmorn {

// The result points into folders, so the vector must outlive it and not be changed meanwhile.
// Being left out is tested before existence: a folder that is both left out and absent is reported
// as left out, not missing.
std::vector<const FolderCopy*> copy_profile_folders(JobTally& tally, const ProfileItemsCopy& copy,
                                                    const std::vector<FolderCopy>& folders) {
    std::vector<const FolderCopy*> copied;
    for (const FolderCopy& folder : folders) {
        const std::string item = copy.label + ":" + folder.name;
        if (!folder.note.empty()) folder.note_warns ? tally.warn(folder.note) : tally.note(folder.note);
        if (folder.left_out) {
            std::string left_out = item;
            if (folder.by_choice) left_out.append(BY_CHOICE);
            tally.left_out(left_out);
            continue;
        }
        if (!path_exists(folder.from.path())) {
            // With the label "me", an absent Documents is a failure if the set's record says it
            // should be there, and otherwise just the missing item "me:Documents".
            if (folder.recorded) {
                tally.fail_whole(doing(copy.verb, copy.label + " - " + folder.name),
                                 {.source = folder.from.path(),
                                  .destination = folder.to.path(),
                                  .cause = {.error = missing_from_backup_error()},
                                  .folder = true});
                continue;
            }
            if (!folder.missing_note.empty()) tally.warn(folder.missing_note);
            tally.missing(item);
            continue;
        }
        // A folder that could not be read at all gave nothing: the set does not hold it.
        if (tally.copy_item(item, doing(copy.verb, copy.label + " - " + folder.name), folder.from, folder.to,
                            copy.options())) {
            copied.push_back(&folder);
        }
    }
    return copied;
}

// Only adds marks: a folder already left out for another reason stays so when chosen, and turns
// into one left out by choice when not.
void leave_out_by_choice(std::vector<FolderCopy>& folders, const ItemChoice& choice) {
    for (FolderCopy& folder : folders) {
        if (choice.takes(folder.name)) continue;
        folder.left_out = true;
        folder.by_choice = true;
        // What the person left out needs no word on why it could not be taken.
        folder.note.clear();
        folder.missing_note.clear();
    }
}

void leave_out_loose_files(JobTally& tally, const ProfileItemsCopy& copy) {
    tally.left_out(copy.label + ":Loose Files" + std::string(BY_CHOICE));
}

// An empty list with present true is no missing item: it ends as done, with nothing copied.
std::vector<std::string> copy_loose_files(JobTally& tally, const ProfileItemsCopy& copy, const std::vector<Path>& files,
                                          bool present, const CopyPlace& from, const CopyPlace& to) {
    const std::string item = copy.label + ":Loose Files";
    if (!present) {
        tally.missing(item);
        return {};
    }
    std::vector<std::string> names;
    bool partial = false;
    WrittenFiles written;
    // Where the destination folds case, "Notes.txt" and "notes.txt" would be one file: the first
    // is copied and the second fails, instead of overwriting it.
    NameClaims claims(destination_folds_case(to));
    for (const Path& entry : files) {
        const std::string name = path_name(entry);
        const Stage stage = doing(copy.verb, copy.label + " - " + name);
        const CopyPlace destination = to.inside(entry.filename());
        // Added before the collision test, so the result also names files that were not copied.
        names.push_back(name);
        // The claim compares names; the file id also catches a destination that is already a file
        // written by this loop though its name looked free.
        if (!claims.claim(entry.filename()) || written.holds(file_id(destination.path()))) {
            tally.fail_part(stage, {.source = entry,
                                    .destination = destination.path(),
                                    .cause = {.error = name_collision_error()}});
            partial = true;
            continue;
        }
        // The copy stands left of the || on purpose: with partial first, one failure would keep
        // every later file from being copied.
        partial = !tally.copy_part(stage, from.inside(entry.filename()), destination, copy.options()) || partial;
        written.add(file_id(destination.path()));
    }
    tally.done(item, partial);
    return names;
}

}  // namespace vellmorn
