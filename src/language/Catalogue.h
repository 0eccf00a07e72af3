#pragma once
// Every key a complete language file defines, and the format placeholders
// ("%s") each text must hold.

#include <array>
#include <string_view>

inline constexpr auto kCatalogueKeys = std::to_array<std::string_view>({
    // The language's own name.
    "Language",
    // Main window captions.
    "Find", "Pause", "Stop", "Help", "About", "ResultDelete", "ResultCopy", "ResultMove",
    "ResultRun", "ResultCancel", "ResultUndoAll", "ResultSaveAll", "Path for find", "LabelLang",
    "Translator", "LabelResult", "LabelResultEdit", "FileMinSize", "Param", "Result", "Option",
    "Step0", "ParamClear", "ParamLoad", "ParamSaveAs", "ResultAutoSelect", "LoadLastUseParams",
    "DeleteReadOnlyWhat", "ResultStep0", "LabelTotalSize",
    // The settings page's exclusion patterns.
    "ExcludeLabel", "ExcludeHint", "ExcludeAdd", "ExcludeRemove",
    // Status texts of running operations.
    "Step1", "Step2", "Step3", "Step4", "Return", "ResultStep1",
    // The automatic marking dialog and the About box.
    "AutomaticMarkerFormCaption", "ButtonOK", "ButtonCancel", "AutomaticMarkerAllWithoutOne",
    "AutomaticMarkerAllDir", "AutomaticMarkerSubDir",
    // Messages.
    "mesInformation", "mesNotSelectedPathsForFind", "mesCopyFileNotFind", "mesFindCanceld",
    "mesNotFinishFinding", "mesNotResult", "mesNotSelectedPath", "mesPathIsUsed",
    "mesPathDuplicate", "mesNoCommandsCancled", "mesWantResultCancledAll",
    "mesNoCommandsCancledAll", "mesFileExistSave", "mesWantClearParams", "mesFileNotExist",
    "mesNoCommands", "mesFileReadOnly", "mesCancelRunCommands",
    // Messages of this program beyond the original set.
    "mesRunLosesEveryCopy", "mesSettingsNotKept", "mesFileTooLarge",
    "mesLastParamTooLarge", "mesPathNotStorable", "mesFoldersNotKept", "mesFolderNotExist",
    "mesHelpMissing",
    // Hints, the About box, the message boxes' buttons, the typed folder.
    "ResultDeleteHint", "ResultCancelHint", "AboutCaption", "AboutVersion", "AboutPurpose1",
    "AboutPurpose2", "AboutCredit", "AboutHomePage", "AboutSupport", "ButtonYes", "ButtonNo",
    "PathTypeHint", "FolderDialogCaption", "TranslatorThanks",
    // The language's code ("en", "ru"): Qt's own translations and the help page.
    "Locale",
    // Result files.
    "ResultSaveResult", "ResultOpenResult", "mesResultNotSaved", "mesResultNotRead",
    "mesResultBroken", "mesResultNewer", "mesResultReplacesCommands",
    // The result tree's columns, filter and order.
    "ColumnPath", "ColumnFiles", "ColumnWasted", "ColumnSize", "ColumnModified",
    "LabelResultFilter", "ResultFilterHint", "LabelResultSort", "ResultSortSize",
    "ResultSortWasted", "ResultSortFiles",
    // Several files at once.
    "mesSomeFilesRefused",
    // The safety net: trash, the question before a run, undo, links and
    // clones, protected folders, keep rules.
    "DeletePermanently", "AskBeforeRun", "LabelProtected", "ProtectedAdd", "ProtectedRemove",
    "ProtectedHint", "ResultLink", "ResultClone", "ResultUndoRun", "ResultLinkHint",
    "ResultCloneHint", "AutomaticMarkerKeepNewest", "AutomaticMarkerKeepOldest",
    "AutomaticMarkerKeepShortest", "AutomaticMarkerKeepInDir", "AutomaticMarkerKeepPreferred",
    "AutomaticMarkerKeepAdd", "AutomaticMarkerKeepRemove", "AutomaticMarkerKeepUp",
    "mesFileProtected", "mesNoKeptFile", "mesRunSummary", "mesJournalNotWritten",
    "mesNothingToUndo", "mesWantUndo", "mesUndoDone", "mesUndoLeft", "mesRunDestroysForGood", "mesUndoForGoodLost",
    // A run's journal that fails, and why undo left an action.
    "mesJournalWriteFailed", "mesJournalOldLeft", "UndoLeftForGood", "UndoLeftLastCopy",
    "UndoLeftChanged", "UndoLeftPlaceTaken", "UndoLeftRefused",
    // The command run's step text: the file at hand, and a copy's bytes.
    "RunStepFile", "RunStepBytes",
    // The result tree's context menu and the preview beside it.
    "ResultOpenFile", "ResultShowInFolder", "ResultCopyPath", "mesCannotOpen", "ResultPreview",
    "ResultPreviewHint", "PreviewNone", "PreviewLoading", "PreviewBinary", "PreviewEmpty",
    "PreviewNotRegular", "PreviewGone", "PreviewUnreadable", "PreviewType", "PreviewSize",
    "PreviewModified", "PreviewChanged", "PreviewAccessed", "PreviewPermissions", "PreviewLinks",
    "PreviewKindImage", "PreviewKindText", "PreviewKindOther",
    // The figures after a search's step text.
    "StepFilesFound", "StepBytesRead", "StepTimeLeft", "TimeSeconds", "TimeMinutes", "TimeHours",
    // Settings that cannot be read, the protected folders, a copy kept, a
    // result file that is no regular file.
    "mesBadSettings", "ProtectedCauseValue", "ProtectedCauseFile", "mesProtectedNotRead",
    "mesProtectedNotStored", "mesCopyKept", "mesNotRegularFile",
    // An opened result, a list of candidates: its paths, files named twice,
    // files outside its search folders, content that differs.
    "mesResultBadPath", "mesResultSameFile", "mesResultOutsideSearch", "mesFileOutsideSearch",
    "mesContentDiffers",
    // Command runs: why a command failed, why Block clone is refused when
    // queued, commands an opened result file had that were left out.
    "ReasonSourceMissing", "ReasonSourceChanged", "ReasonNoTwinLeft", "ReasonReadOnlyKept",
    "ReasonNameTaken", "ReasonFolderMissing", "ReasonNoTrash", "ReasonKeptChanged",
    "ReasonOtherFileSystem", "ReasonNoCloning", "ReasonProtected", "ReasonContentDiffers",
    "SysErrEEXIST", "SysErrEXDEV", "SysErrENOSPC", "SysErrEDQUOT", "SysErrEROFS", "SysErrEBUSY",
    "SysErrENOTSUP",
    "mesCloneNotPossible", "mesCloneOtherFileSystem", "mesResultProtectedCommands",
    "mesResultCloneCommands",
    // Selection and marking: keep this one, chained keep rules, what the
    // filter hides.
    "ResultKeepThisOne", "ResultKeepThisOneHint", "mesSomeTwinsRefused", "mesHiddenByFilter",
    "mesMarkingReachesHidden", "AutomaticMarkerKeepChain", "AutomaticMarkerChainAdd",
    "AutomaticMarkerChainRemove", "AutomaticMarkerChainUp", "AutomaticMarkerRuleInDirAdd",
    "AutomaticMarkerRuleInDir", "AutomaticMarkerRuleNewest", "AutomaticMarkerRuleOldest",
    "AutomaticMarkerRuleShortest",
    // Report, parameter files and search summary: a parameter file refused
    // whole and why, the folders a search could not read, the summary after
    // a search, CSV and HTML export, the system's reasons.
    "mesParamFileRefused", "ParamFaultEmpty", "ParamFaultNotText", "ParamFaultOneLine",
    "ParamFaultMoreLines", "ParamFaultMinSizeLine", "ParamFaultSize", "ParamFaultUnit",
    "ParamFaultPathsLine", "ParamFaultPathsEnd", "ParamFaultFolder", "mesUnreadableFolders",
    "mesUnreadableFiles", "UnreadableMore", "UnreadableCaption", "SearchSummary",
    "SearchSummaryUnreadable", "ButtonClose", "ExportTitle", "ExportGroup", "ExportCommand",
    "ExportTarget", "ExportDelete", "ExportMove", "ExportCopy", "ExportLink", "ExportClone",
    "SysErrENOENT", "SysErrENOTDIR", "SysErrEACCES", "SysErrEPERM", "SysErrEIO", "SysErrELOOP",
    "SysErrENAMETOOLONG", "SysErrEMFILE", "SysErrENFILE", "SysErrENOMEM", "SysErrESTALE",
    "SysErrENODEV",
    // The result tree: name and folder columns, sorting by every column,
    // the marker of a group's first file, the list of duplicates only.
    "ColumnName", "ColumnFolder", "ColumnKept", "ResultSortName", "ResultSortFolder",
    "ResultSortModified", "ResultSortKept", "FirstFileHint", "ResultDuplicatesOnly",
    "ResultDuplicatesOnlyHint", "ResultShowKept",
    // Look and feel: box captions by kind, size units, the paused status,
    // the folder buttons' hints, the help window, the facts compared.
    "mesTitleWarning", "mesTitleError", "mesTitleQuestion", "UnitBytes", "UnitKilobytes",
    "UnitMegabytes", "StatusPaused", "AddDirHint", "DelDirHint", "DirSelHint", "DirMenuHint",
    "HelpCaption", "PreviewName", "PreviewFolder", "PreviewDimensions", "PreviewDiffers",
    // Folder roles in the search list and the ignore list
    "RoleNormal", "RoleProtected", "RoleExcluded", "RoleMarkProtected", "RoleMarkExcluded",
    "RoleMarkExcludedNoEffect", "RoleHint", "mesPathInsideSearch", "mesRoleExcludedOutside",
    "ParamFaultRolesEnd", "ParamFaultRole", "ParamFaultRoleTwice", "ResultIgnoreFiles", "ResultIgnoreGroup",
    "mesIgnoreNeedsTwo", "LabelIgnoreList", "IgnoreRemove", "IgnoreClear", "mesWantClearIgnore",
    "IgnoreListCount",
    // Similar pictures: the kind of search and its level, the picture
    // columns, the steps, the marking rules, the picture cache.
    "SearchIdentical", "SearchSimilar", "SimilarityLabel", "SimilarityNearlyTheSame", "SimilarityVeryAlike",
    "SimilarityAlike", "SimilarityLooselyAlike", "ColumnDimensions", "ColumnDistance", "PictureStep1",
    "PictureStep2", "PictureStep3", "mesSimilarNotFound", "mesPicturesDiffer",
    "AutomaticMarkerKeepLargestDimensions", "AutomaticMarkerKeepLargestFile",
    "AutomaticMarkerRuleLargestDimensions", "AutomaticMarkerRuleLargestFile", "PictureCacheSize",
    "PictureCacheClear", "mesPictureCacheNotCleared", "LabelResultPictures", "SearchSummaryPictures",
    "mesPictureCacheSetAside", "mesPictureCacheLocked", "mesPictureCacheUnavailable",
    // Languages: the note before a help page shown in English.
    "HelpInEnglish",
    // similar pictures: why a picture could not be read; the title of an
    // exported result of similar pictures.
    "PictureUnreadableEmpty", "PictureUnreadableNotPicture", "PictureUnreadableTruncated",
    "PictureUnreadableBroken", "PictureUnreadableTooLarge", "PictureUnreadableUnsupported",
    "ExportTitlePictures",
});

// How many "%s" the text of key is filled with: the total, marked and
// one-per-group sizes for "LabelTotalSize"; the file's path for
// "mesFileReadOnly" and "mesFileTooLarge"; a number of groups or folders for
// "mesRunLosesEveryCopy"; the settings file for
// "mesSettingsNotKept"; the folders left out, one per line, for
// "mesFoldersNotKept"; a folder for "mesFolderNotExist" and
// "mesHelpMissing"; the result file for "mesResultNotSaved", "mesResultNotRead",
// "mesResultBroken" and "mesResultNewer"; a number of files for
// "mesSomeFilesRefused"; the version for "AboutVersion"; the translator's credit
// ("Translator") for "TranslatorThanks". Every other text is shown as it is.
//
// Of the safety net: seven numbers for "mesRunSummary" (files to the trash,
// deleted for good, moved, copied, hard linked, cloned, and the bytes
// freed); a number for "mesWantUndo", "mesUndoDone" and "mesUndoForGoodLost"
// (files deleted for good); groups left with no copy and files deleted for
// good for "mesRunDestroysForGood"; the actions left,
// one per line, for "mesUndoLeft"; the journal's file for
// "mesJournalNotWritten" and "mesJournalOldLeft"; the journal's file, the
// system's reason and the action done for "mesJournalWriteFailed"; the
// system's reason for "UndoLeftRefused".
//
// Of the context menu and the preview: the file or folder for
// "mesCannotOpen"; the reason for "PreviewUnreadable".
//
// Of the figures after a search's step text: a number of files for
// "StepFilesFound"; the bytes read and to read for "StepBytesRead"; a time
// for "StepTimeLeft"; a number for "TimeSeconds" and "TimeMinutes"; hours
// and minutes for "TimeHours".
//
// Of settings that cannot be read: their names, one per line, for
// "mesBadSettings"; the settings file for "ProtectedCauseValue" and
// "ProtectedCauseFile"; one of those two for "mesProtectedNotRead" and
// "mesProtectedNotStored".
//
// Of an opened result: the result file and the path refused for
// "mesResultBadPath"; a number of files for "mesResultSameFile" and
// "mesResultOutsideSearch".
constexpr int CataloguePlaceholders(std::string_view key) {
  // Report, parameter files and search summary: the file and the fault for
  // "mesParamFileRefused"; the text at fault for the "ParamFault..." that
  // show one; a number and the lines "path: reason" for
  // "mesUnreadableFolders" and "mesUnreadableFiles"; a number for
  // "UnreadableMore" and "SearchSummaryUnreadable"; the files, folders,
  // bytes read, time, groups and wasted bytes for "SearchSummary".
  if (key == "mesParamFileRefused" || key == "mesUnreadableFolders" || key == "mesUnreadableFiles") return 2;
  if (key == "ParamFaultMinSizeLine" || key == "ParamFaultSize" || key == "ParamFaultUnit" ||
      key == "ParamFaultPathsLine" || key == "ParamFaultPathsEnd" || key == "ParamFaultFolder" ||
      key == "UnreadableMore" || key == "SearchSummaryUnreadable")
    return 1;
  if (key == "SearchSummary") return 6;
  // Folder roles and the ignore list: the search folder for
  // "mesPathInsideSearch"; the text at fault for the roles' "ParamFault...";
  // a number of pairs for "IgnoreListCount".
  if (key == "mesPathInsideSearch" || key == "ParamFaultRolesEnd" || key == "ParamFaultRole" ||
      key == "ParamFaultRoleTwice" || key == "IgnoreListCount")
    return 1;
  if (key == "mesResultBadPath") return 2;
  // Selection and marking: a number of files, of groups, a folder.
  if (key == "mesSomeTwinsRefused" || key == "mesMarkingReachesHidden" || key == "AutomaticMarkerRuleInDir")
    return 1;
  // The paused status: the step's own text.
  if (key == "StatusPaused") return 1;
  if (key == "mesResultSameFile" || key == "mesResultOutsideSearch") return 1;
  // Commands an opened result file had that were left out: how many.
  if (key == "mesResultProtectedCommands" || key == "mesResultCloneCommands") return 1;
  // The command run's step text: the file's path; the path, the bytes
  // done and the bytes in all.
  if (key == "RunStepFile") return 1;
  if (key == "RunStepBytes") return 3;
  if (key == "StepBytesRead" || key == "TimeHours") return 2;
  if (key == "StepFilesFound" || key == "StepTimeLeft" || key == "TimeSeconds" || key == "TimeMinutes")
    return 1;
  if (key == "LabelTotalSize") return 3;
  if (key == "mesBadSettings" || key == "ProtectedCauseValue" || key == "ProtectedCauseFile" ||
      key == "mesProtectedNotRead" || key == "mesProtectedNotStored")
    return 1;
  if (key == "mesCannotOpen" || key == "PreviewUnreadable") return 1;
  if (key == "mesRunSummary") return 7;
  if (key == "mesRunDestroysForGood") return 2;
  if (key == "mesWantUndo" || key == "mesUndoDone" || key == "mesUndoLeft" || key == "mesUndoForGoodLost" ||
      key == "mesJournalNotWritten" || key == "mesJournalOldLeft" || key == "UndoLeftRefused")
    return 1;
  if (key == "mesJournalWriteFailed") return 3;
  if (key == "mesFileReadOnly" || key == "mesFileTooLarge" || key == "mesRunLosesEveryCopy" ||
      key == "mesSettingsNotKept" || key == "mesFoldersNotKept" ||
      key == "mesFolderNotExist" || key == "mesHelpMissing" || key == "AboutVersion" ||
      key == "TranslatorThanks" || key == "mesResultNotSaved" || key == "mesResultNotRead" ||
      key == "mesResultBroken" || key == "mesResultNewer" || key == "mesSomeFilesRefused")
    return 1;
  // Similar pictures: the cache's size; why it could not be cleared.
  if (key == "PictureCacheSize" || key == "mesPictureCacheNotCleared") return 1;
  // The picture search's figures: files, folders, time, groups, bytes.
  if (key == "SearchSummaryPictures") return 5;
  if (key == "mesPictureCacheSetAside" || key == "mesPictureCacheLocked" || key == "mesPictureCacheUnavailable")
    return 1;
  return 0;
}
