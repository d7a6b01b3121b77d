; The Windows installer of Torvane: per machine into Program Files, a Start-menu shortcut, "Open
; with Torvane" on folders and on a folder's background in Explorer, and an entry in Add/Remove
; Programs. script/windows-package makes it:
;   makensis -INPUTCHARSET UTF8 -DVERSION=1.2.3 -DFILES=files.nsh -DOUTFILE=setup.exe installer.nsi
; FILES defines the macros InstallFiles and UninstallFiles from the program folder that
; `cmake --install` lays out, so the uninstaller removes exactly the files the installer put there
; and leaves whatever else the user keeps in the folder.
; Silent: setup.exe /S [/D=C:\Folder]; Uninstall.exe /S.

Unicode true
Target amd64-unicode
RequestExecutionLevel admin
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include FileFunc.nsh
!include LogicLib.nsh
!include "${FILES}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Torvane"
; Explorer's menu of a folder, and of the empty space inside an open folder.
!define FOLDER_VERB "Software\Classes\Directory\shell\Torvane"
!define BACKGROUND_VERB "Software\Classes\Directory\Background\shell\Torvane"

Name "Torvane"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Torvane"
; An installed version is updated where it is.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "Torvane ${VERSION}"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Torvane"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileDescription" "Torvane ${VERSION} Setup"
VIAddVersionKey /LANG=0 "CompanyName" "Torvane developers"
VIAddVersionKey /LANG=0 "LegalCopyright" "Torvane developers, MIT License"

!define MUI_ABORTWARNING
; The language chosen is kept for the uninstaller.
!define MUI_LANGDLL_REGISTRY_ROOT HKLM
!define MUI_LANGDLL_REGISTRY_KEY "${UNINSTALL_KEY}"
!define MUI_LANGDLL_REGISTRY_VALUENAME "Installer Language"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

; English first: it is taken where Windows speaks neither, as the program does.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Japanese"

; Explorer shows one caption: the one of the language the installer ran in.
LangString OpenWith ${LANG_ENGLISH} "Open with Torvane"
LangString OpenWith ${LANG_JAPANESE} "Torvane で開く"
LangString NeedsAdmin ${LANG_ENGLISH} "Torvane is installed for all users of this computer, which takes an administrator."
LangString NeedsAdmin ${LANG_JAPANESE} "Torvane はこのコンピュータのすべてのユーザーにインストールされるため、管理者の権限が必要です。"

; Without elevation (UAC turned off, a standard user) Program Files and HKLM would refuse the
; writes one by one; better to say so at once. 740 is ERROR_ELEVATION_REQUIRED.
!macro RequireAdmin
    UserInfo::GetAccountType
    Pop $0
    ${If} $0 != "Admin"
        MessageBox MB_ICONSTOP "$(NeedsAdmin)" /SD IDOK
        SetErrorLevel 740
        Quit
    ${EndIf}
!macroend

Function .onInit
    SetShellVarContext all
    SetRegView 64
    !insertmacro MUI_LANGDLL_DISPLAY
    !insertmacro RequireAdmin
FunctionEnd

Function un.onInit
    SetShellVarContext all
    SetRegView 64
    !insertmacro MUI_UNGETLANGUAGE
    !insertmacro RequireAdmin
FunctionEnd

Section
    ; An earlier version here is removed first, by its own uninstaller, so that none of its files
    ; outlives it unlisted. Only when the registered installation is this folder: another
    ; program's Uninstall.exe is never run.
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\Uninstall.exe"
        ExecWait '"$INSTDIR\Uninstall.exe" /S _?=$INSTDIR'
        Delete "$INSTDIR\Uninstall.exe"
    ${EndIf}

    !insertmacro InstallFiles
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    CreateShortcut "$SMPROGRAMS\Torvane.lnk" "$INSTDIR\Torvane.exe"

    WriteRegStr HKLM "${FOLDER_VERB}" "" "$(OpenWith)"
    WriteRegStr HKLM "${FOLDER_VERB}\command" "" '"$INSTDIR\Torvane.exe" "%1"'
    WriteRegStr HKLM "${BACKGROUND_VERB}" "" "$(OpenWith)"
    WriteRegStr HKLM "${BACKGROUND_VERB}\command" "" '"$INSTDIR\Torvane.exe" "%V"'

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Torvane"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Torvane developers"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Uninstall"
    !insertmacro UninstallFiles
    Delete "$INSTDIR\Uninstall.exe"
    ; Only when empty: what the user put there stays, and so does the folder holding it.
    RMDir "$INSTDIR"
    Delete "$SMPROGRAMS\Torvane.lnk"
    DeleteRegKey HKLM "${FOLDER_VERB}"
    DeleteRegKey HKLM "${BACKGROUND_VERB}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
