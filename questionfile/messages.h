// Every message that the validation, the loading and the saving of the priority settings
// show: caption, text and style, in one place.
#pragma once

#include "platform/files/message.h"
#include "platform/files/profile.h"
#include "questionfile/openfile.h"
#include "util/uitext.h"

namespace recallix {

inline constexpr char kDataErrorCaption[] = N_("Priority List Data Error");

inline constexpr win::Message kMaximumQuestionError{
    kDataErrorCaption,
    N_("Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please Edit Question "
       "File"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kMaximumQuestionTooLarge{
    kDataErrorCaption,
    N_("Error In Maximum Question Value - Must Not Be Greater Than 997 - Please Edit Question "
       "File"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kLastQuestionAddedError{
    kDataErrorCaption,
    N_("Error In LastQuestionAdded Value - Must A Valid Question Number - Please Edit Question "
       "File"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kLowRangeError{
    kDataErrorCaption,
    N_("Error In Low Range Value - Must Be A Positive, Odd Integer - Please Re-enter Priority List "
       "Options"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kHighRangeError{kDataErrorCaption,
                                              N_("Error In High Range Value - Must Be A Positive, "
                                                 "Odd Integer - Please Re-enter Priority List "
                                                 "Options"),
                                              win::MB_ICONEXCLAMATION};
inline constexpr win::Message kFrequencyError{
    kDataErrorCaption,
    N_("Error In Frequency Value - Must Be An Integer Between 1 And 99 - Please Re-enter Priority "
       "List Options"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kRangeOrderError{kDataErrorCaption,
                                               N_("Error In Range Value(s) - Low Range Must Be "
                                                  "Less Than High Range - Please Re-enter Priority "
                                                  "List Options"),
                                               win::MB_ICONEXCLAMATION};
inline constexpr win::Message kRangeAboveMaximumError{
    kDataErrorCaption,
    N_("Error In Range Value(s) - High Range Must Be <=  MaximumQuestion - Please Re-enter "
       "Priority "
       "List Options"),
    win::MB_ICONEXCLAMATION};

inline constexpr win::Message kNoEnabledQuestions{
    N_("No Enabled Questions"),
    N_("There Are No Enabled Questions - Default Enable Settings Will Be Restored To .RCQ File"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kEmptyPriorityList{
    N_("Empty Priority List"),
    N_("There Are No Questions On The Priority List - Please Use \"Ask All Questions Equally "
       "Often\" "
       "Mode"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kFullPriorityList{
    N_("Full Priority List"),
    N_("There Are No Questions NOT On The Priority List - List Will Be Reset Except For The Last "
       "Question Added"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kRangeIsWholeList{
    N_("Range = Whole List"),
    N_("There Are No Questions OUTSIDE The Range - Please Re-enter Values"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kEmptyRange{N_("Empty Range"),
                                          N_("There Are No Questions Within The Range - Please Use "
                                             "\"Ask All Questions Equally Often\" Mode"),
                                          win::MB_ICONEXCLAMATION};
inline constexpr win::Message kNothingOutsideRange{
    N_("Nothing Outside Range"),
    N_("There Are No Questions Outside The Range - Please Use \"Ask All Questions Equally Often\" "
       "Mode"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kStatusStringReset{
    N_("Priority List"), N_("The Priority List Has Been Cleared And All Questions Re-enabled"),
    win::MB_ICONINFORMATION};
/// The reset in memory, when its write failed.
inline constexpr win::Message kStatusStringResetNotWritten{
    N_("Priority List"),
    N_("The Priority List Has Been Cleared And All Questions Re-enabled - The .RCQ File Could Not "
       "Be Written"),
    win::MB_ICONEXCLAMATION};
/// The reset in memory, in a file drilled read-only.
inline constexpr win::Message kStatusStringResetNotKept{
    N_("Priority List"),
    N_("The Priority List Has Been Cleared And All Questions Re-enabled - Changes Made Here Will "
       "Not "
       "Be Kept"),
    win::MB_ICONINFORMATION};

inline constexpr win::Message kFileInitialization{
    N_(".RCQ File Initialization"),
    N_("Default Priority Settings Will Be Written To Current .RCQ File"), win::MB_ICONINFORMATION};
inline constexpr win::Message kInitializationDataError{
    N_(".RCQ Error"),
    N_("Error In .RCQ Initialization Data - Cannot Use This File Until Error Is Corrected"),
    win::MB_ICONSTOP};
inline constexpr win::Message kCannotWriteFile{
    N_(".RCQ Error"),
    N_("Cannot Write To This .RCQ File - Please Check That The File And Its Folder Can Be Written"),
    win::MB_ICONSTOP};
inline constexpr win::Message kCannotSaveSettings{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - Please Check That The .RCQ File Can Be Written"),
    win::MB_ICONSTOP};
inline constexpr win::Message kQuestionFileGone{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - The .RCQ File Has Been Moved Or Deleted"),
    win::MB_ICONSTOP};
inline constexpr win::Message kFileTooLarge{
    N_(".RCQ Error"), N_("Cannot Use This .RCQ File - It Is Larger Than 16 MB"), win::MB_ICONSTOP};
inline constexpr win::Message kNotARegularFile{
    N_(".RCQ Error"),
    N_("Cannot Use This .RCQ File - It Is A Folder, A Device Or A Pipe, Not A File"),
    win::MB_ICONSTOP};
// Text in UTF-16 or UTF-32 is refused before anything is written to it: read as bytes it
// holds no entry, and the first-time settings would be appended in another encoding. An
// editor's "Save As UTF-8" may change more than the encoding; the importer changes nothing else.
inline constexpr win::Message kUtf16File{
    N_(".RCQ Error"),
    N_("Cannot Use This .RCQ File - It Is Saved As UTF-16 (Unicode) Text - Please Save It As UTF-8 "
       "And Open It Again, Or Convert It Exactly With The Command recallix-import FILE"),
    win::MB_ICONSTOP};
inline constexpr win::Message kUtf32File{
    N_(".RCQ Error"),
    N_("Cannot Use This .RCQ File - It Is Saved As UTF-32 Text - Please Save It As UTF-8 And Open "
       "It Again, Or Convert It Exactly With The Command recallix-import FILE"),
    win::MB_ICONSTOP};
/// The refusal of a file in `encoding`, or null for one in bytes.
constexpr const win::Message* WideTextMessage(win::TextEncoding encoding) {
  switch (encoding) {
    case win::TextEncoding::kBytes:
      break;
    case win::TextEncoding::kUtf16LittleEndian:
    case win::TextEncoding::kUtf16BigEndian:
      return &kUtf16File;
    case win::TextEncoding::kUtf32LittleEndian:
    case win::TextEncoding::kUtf32BigEndian:
      return &kUtf32File;
  }
  return nullptr;
}
inline constexpr win::Message kCannotReadFile{
    N_(".RCQ Error"), N_("Cannot Read This .RCQ File - Please Check That The File Can Be Read"),
    win::MB_ICONSTOP};

// Files drilled without writing anything to them, said once when they are opened.
inline constexpr win::Message kFileReadOnly{N_(".RCQ File Is Read-Only"),
                                            N_("This .RCQ File Cannot Be Written - Changes To The "
                                               "Priority List And Disabled Questions Will "
                                               "Not Be Kept"),
                                            win::MB_ICONEXCLAMATION};
inline constexpr win::Message kFileInUse{
    N_(".RCQ File In Use"),
    N_("This .RCQ File Is Open In Another Recallix Window - Changes Made Here Will Not Be Kept"),
    win::MB_ICONEXCLAMATION};

// A save that merged the drill's changes into a file another program changed, where the
// result would not have loaded: the file keeps the other program's settings.
inline constexpr win::Message kMergeSettingsNotKept{
    N_(".RCQ File Changed"),
    N_("Another Program Changed The .RCQ File - Your Changes To The Priority Settings Do Not Fit "
       "Its Settings And Were Not Saved"),
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kMergeChangesNotKept{
    N_(".RCQ File Changed"),
    N_("Another Program Changed The .RCQ File - Your Changes Do Not Fit Its Settings And Were "
       "Not Saved"),
    win::MB_ICONEXCLAMATION};

// Why a save failed, one text for each cause the profile service tells.
inline constexpr win::Message kQuestionFileReplaced{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - The .RCQ File Has Been Moved Or Replaced"),
    win::MB_ICONSTOP};
inline constexpr win::Message kSaveFolderReadOnly{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - Please Check That The Folder Of The .RCQ File Can Be "
       "Written"),
    win::MB_ICONSTOP};
inline constexpr win::Message kSaveAccessNotKept{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - The Owner Or The Access Rights Of The .RCQ File Could "
       "Not Be Kept"),
    win::MB_ICONSTOP};
inline constexpr win::Message kSaveTooLarge{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - The .RCQ File Would Be Larger Than 16 MB"),
    win::MB_ICONSTOP};
inline constexpr win::Message kSavePath{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - The Path Of The .RCQ File Cannot Be Followed"),
    win::MB_ICONSTOP};
inline constexpr win::Message kSaveBusy{N_(".RCQ Error"),
                                        N_("Cannot Save The Priority Settings - Another Program "
                                           "Kept Writing The .RCQ File - Please Try "
                                           "Again"),
                                        win::MB_ICONSTOP};
inline constexpr win::Message kSaveReplacedMeanwhile{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - Another Program Replaced The .RCQ File While It Was "
       "Saved"),
    win::MB_ICONSTOP};
inline constexpr win::Message kSaveDiskRefused{
    N_(".RCQ Error"),
    N_("Cannot Save The Priority Settings - The Disk Is Full Or Could Not Be Written"),
    win::MB_ICONSTOP};

/// A save while the drill goes on failed: said once per drill. The changes stay in memory and
/// are saved at the next change and when the file is left, where a failure then is told by
/// its cause.
inline constexpr win::Message kSaveFailedDuringDrill{
    N_(".RCQ File Not Saved"),
    N_("Cannot Save The Priority Settings Now - The Drill Goes On, And They Are Saved Again At "
       "The Next Change And When You Leave This File"),
    win::MB_ICONEXCLAMATION};

/// The message of a command that changed the status string, for how its write ended: the
/// change is in the file, kept in memory only in a file drilled read-only, or kept in memory
/// after the write failed.
constexpr const win::Message& MessageAfterWrite(FileWrite write, const win::Message& written,
                                                const win::Message& notKept,
                                                const win::Message& notWritten) {
  switch (write) {
    case FileWrite::kWritten:
      break;
    case FileWrite::kNotKept:
      return notKept;
    case FileWrite::kFailed:
      return notWritten;
  }
  return written;
}

/// The save's message for the cause of its failure.
constexpr const win::Message& SaveFailureMessage(win::ProfileWriteError cause) {
  using E = win::ProfileWriteError;
  switch (cause) {
    case E::kMissing:
      return kQuestionFileGone;
    case E::kNotAFile:
    case E::kNotAProfile:
    case E::kElsewhere:
      return kQuestionFileReplaced;
    case E::kTooLarge:
      return kSaveTooLarge;
    case E::kFolderReadOnly:
      return kSaveFolderReadOnly;
    case E::kAccessNotKept:
      return kSaveAccessNotKept;
    case E::kPath:
      return kSavePath;
    case E::kBusy:
      return kSaveBusy;
    case E::kReplaced:
      return kSaveReplacedMeanwhile;
    case E::kIo:
      return kSaveDiskRefused;
    case E::kNone:
    case E::kRefused:
    case E::kFileReadOnly:
      break;
  }
  return kCannotSaveSettings;
}

}  // namespace recallix
