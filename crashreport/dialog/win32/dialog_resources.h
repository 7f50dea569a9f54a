#pragma once
// Identifiers of the dialog templates' controls, shared by the resource
// script and the code.
#define IDC_CL_MESSAGE 101
#define IDC_CL_TABS 1000
#define IDC_CL_TERMINATE 3
#define IDC_CL_OK 2
#define IDC_CL_DETAILS 4
#define IDC_CL_SEPARATOR 2000
#define IDC_CL_SEND 3000
#define IDC_CL_SCREENSHOT 4000
#define IDC_CL_COPY 5000

#define IDC_CL_PAGE_HEADER 102
#define IDC_CL_PAGE_CONTENT 103

#define IDC_CL_REQUEST_PROMPT 100
#define IDC_CL_REQUEST_EDIT 101
#define IDC_CL_REQUEST_OK 2

#define IDC_CL_SERVER_STATUS 100
#define IDC_CL_SERVER_PROGRESS 101
