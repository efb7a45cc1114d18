// Every message that the validation, the loading and the saving of the priority settings
// show: caption, text and style, in one place.
#pragma once

#include "platform/user.h"

namespace recallix {

inline constexpr char kDataErrorCaption[] = "Priority List Data Error";

inline constexpr win::Message kMaximumQuestionError{
    kDataErrorCaption,
    "Error In Maximum Question Value - Must Be A Positive, Odd Integer - Please Edit Question File",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kMaximumQuestionTooLarge{
    kDataErrorCaption,
    "Error In Maximum Question Value - Must Not Be Greater Than 997 - Please Edit Question File",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kLastQuestionAddedError{
    kDataErrorCaption,
    "Error In LastQuestionAdded Value - Must A Valid Question Number - Please Edit Question File",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kLowRangeError{
    kDataErrorCaption,
    "Error In Low Range Value - Must Be A Positive, Odd Integer - Please Re-enter Priority List "
    "Options",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kHighRangeError{
    kDataErrorCaption,
    "Error In High Range Value - Must Be A Positive, Odd Integer - Please Re-enter Priority List "
    "Options",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kFrequencyError{
    kDataErrorCaption,
    "Error In Frequency Value - Must Be An Integer Between 1 And 99 - Please Re-enter Priority "
    "List Options",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kRangeOrderError{
    kDataErrorCaption,
    "Error In Range Value(s) - Low Range Must Be Less Than High Range - Please Re-enter Priority "
    "List Options",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kRangeAboveMaximumError{
    kDataErrorCaption,
    "Error In Range Value(s) - High Range Must Be <=  MaximumQuestion - Please Re-enter Priority "
    "List Options",
    win::MB_ICONEXCLAMATION};

inline constexpr win::Message kNoEnabledQuestions{
    "No Enabled Questions",
    "There Are No Enabled Questions - Default Enable Settings Will Be Restored To .RCQ File",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kEmptyPriorityList{
    "Empty Priority List",
    "There Are No Questions On The Priority List - Please Use \"Ask All Questions Equally Often\" "
    "Mode",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kFullPriorityList{
    "Full Priority List",
    "There Are No Questions NOT On The Priority List - List Will Be Reset Except For The Last "
    "Question Added",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kRangeIsWholeList{
    "Range = Whole List", "There Are No Questions OUTSIDE The Range - Please Re-enter Values",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kEmptyRange{
    "Empty Range",
    "There Are No Questions Within The Range - Please Use \"Ask All Questions Equally Often\" Mode",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kNothingOutsideRange{
    "Nothing Outside Range",
    "There Are No Questions Outside The Range - Please Use \"Ask All Questions Equally Often\" "
    "Mode",
    win::MB_ICONEXCLAMATION};
inline constexpr win::Message kStatusStringReset{
    "Priority List", "The Priority List Has Been Cleared And All Questions Re-enabled",
    win::MB_ICONINFORMATION};

inline constexpr win::Message kFileInitialization{
    ".RCQ File Initialization", "Default Priority Settings Will Be Written To Current .RCQ File",
    win::MB_ICONINFORMATION};
inline constexpr win::Message kInitializationDataError{
    ".RCQ Error",
    "Error In .RCQ Initialization Data - Cannot Use This File Until Error Is Corrected",
    win::MB_ICONSTOP};
inline constexpr win::Message kCannotWriteFile{
    ".RCQ Error",
    "Cannot Write To This .RCQ File - Please Check That The File And Its Folder Can Be Written",
    win::MB_ICONSTOP};
inline constexpr win::Message kCannotSaveSettings{
    ".RCQ Error",
    "Cannot Save The Priority Settings - Please Check That The .RCQ File Can Be Written",
    win::MB_ICONSTOP};
inline constexpr win::Message kQuestionFileGone{
    ".RCQ Error", "Cannot Save The Priority Settings - The .RCQ File Has Been Moved Or Deleted",
    win::MB_ICONSTOP};
inline constexpr win::Message kFileTooLarge{
    ".RCQ Error", "Cannot Use This .RCQ File - It Is Larger Than 16 MB", win::MB_ICONSTOP};

}  // namespace recallix
