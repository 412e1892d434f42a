#pragma once
// Dialog templates and control ids of the module's windows.

#define IDD_COMMON_MSGBOX 1059
#define IDD_NOTIFY_DLG 1060
#define IDD_PROGRESS_DLG 1061

#define IDC_ICON_STATIC 1054
#define IDC_BTN4 1055
#define IDC_BTN3 1056
#define IDC_BTN2 1057
#define IDC_BTN1 1058

#define IDC_NOTIFY_VIEW_HISTORY 1055
#define IDC_NOTIFY_BTN 1057
#define IDC_CLOSE_BTN 1058
#define IDC_PROGRESS_LIST 1062
#define IDC_DEL_FINISHED 1063
