#pragma once

// The HTTP client: the part of WinInet our programs call, over libcurl.
//
// Every call is synchronous: InternetOpenUrl and HttpSendRequest return once the final response's
// headers are in; InternetReadFile then hands out the body as it arrives. Handles are plain
// pointers checked against a table, so a closed or foreign handle fails with ERROR_INVALID_HANDLE
// instead of crashing. A request keeps the settings of its session as they were when it was made;
// closing a session does not close the requests made from it.
//
// Cookies live in one jar per prefix (cookies.txt, mode 0600), shared by every session of every
// process; a request reads the jar when it starts and writes back what it changed when it ends.
// Session cookies are kept in the jar too, so that another process of the same prefix (the
// browser) sees a sign-in made here.

#include <platform/base/Types.h>
#include <platform/net/InternetErrors.h>

namespace win {

using HINTERNET = void*;
using INTERNET_PORT = WORD;

inline constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0; // proxy from http_proxy, https_proxy, no_proxy
inline constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
inline constexpr DWORD INTERNET_OPEN_TYPE_PROXY = 3;

inline constexpr DWORD INTERNET_SERVICE_HTTP = 3;
inline constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
inline constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;

// Request flags. The cache flags are accepted and have no effect: there is no cache.
inline constexpr DWORD INTERNET_FLAG_RELOAD = 0x80000000;
inline constexpr DWORD INTERNET_FLAG_EXISTING_CONNECT = 0x20000000;
inline constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
inline constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
inline constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
inline constexpr DWORD INTERNET_FLAG_NO_AUTO_REDIRECT = 0x00200000;
inline constexpr DWORD INTERNET_FLAG_NO_COOKIES = 0x00080000;
inline constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;
inline constexpr DWORD INTERNET_FLAG_TRANSFER_BINARY = 0x00000002;

inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD_IF_NEW = 0x10000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_ADD = 0x20000000;
inline constexpr DWORD HTTP_ADDREQ_FLAG_REPLACE = 0x80000000;

inline constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
inline constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
inline constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
inline constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
inline constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;
inline constexpr DWORD HTTP_QUERY_LOCATION = 33;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER64 = 0x08000000;
inline constexpr DWORD HTTP_QUERY_FLAG_NUMBER = 0x20000000;
inline constexpr DWORD HTTP_QUERY_MODIFIER_FLAGS_MASK = 0xF0000000 | HTTP_QUERY_FLAG_NUMBER64;

// Time-outs in milliseconds. Send and receive time-outs bound the silence between two pieces of
// data, not the whole transfer, so a slow but steady download is not cut off.
inline constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
inline constexpr DWORD INTERNET_OPTION_SEND_TIMEOUT = 5;
inline constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
// Ours, not WinInet's: the longest a request may take from its send until its body is read,
// however steadily its bytes come; 0 (the default) sets none. Past it a read fails with
// ERROR_INTERNET_TIMEOUT.
inline constexpr DWORD INTERNET_OPTION_REQUEST_DEADLINE = 0x10001;
// Ours too: a session's cancel event, a HANDLE (the option's length is sizeof(HANDLE)) of an
// event that the caller keeps open while the session's requests live. Once it is signalled,
// every call of those requests that waits for the network ends within a poll interval with
// ERROR_INTERNET_OPERATION_CANCELLED, from whichever thread signalled it; WinInet's way, closing
// a handle another thread is using, has no safe form over a handle table. Only on a session or
// connection, before its requests are made; a null HANDLE clears it.
inline constexpr DWORD INTERNET_OPTION_CANCEL_EVENT = 0x10002;
// Ours too: nonzero makes a request follow redirects only to addresses of the kind its first
// connection had (AddressKind.h: no loopback, link-local or private address after a public one,
// nor the other way), judged by the address connected to; another ends the request with
// ERROR_HTTP_REDIRECT_FAILED before anything is sent there.
inline constexpr DWORD INTERNET_OPTION_SAME_ADDRESS_KIND = 0x10003;
inline constexpr DWORD kDefaultConnectTimeoutMs = 30000;
inline constexpr DWORD kDefaultSendTimeoutMs = 30000;
inline constexpr DWORD kDefaultReceiveTimeoutMs = 30000;

HINTERNET InternetOpen(LPCSTR agent, DWORD access_type, LPCSTR proxy, LPCSTR proxy_bypass, DWORD flags);
HINTERNET InternetOpenUrl(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headers_length, DWORD flags,
                          DWORD_PTR context);
HINTERNET InternetConnect(HINTERNET session, LPCSTR server, INTERNET_PORT port, LPCSTR user, LPCSTR password,
                          DWORD service, DWORD flags, DWORD_PTR context);
HINTERNET HttpOpenRequest(HINTERNET connection, LPCSTR verb, LPCSTR object, LPCSTR version, LPCSTR referrer,
                          LPCSTR* accept_types, DWORD flags, DWORD_PTR context);
// headers_length may be (DWORD)-1 for a terminated string; lines are separated by CRLF.
BOOL HttpAddRequestHeaders(HINTERNET request, LPCSTR headers, DWORD headers_length, DWORD modifiers);
BOOL HttpSendRequest(HINTERNET request, LPCSTR headers, DWORD headers_length, LPVOID optional,
                     DWORD optional_length);
// Text answers are terminated; *length is their length on success and the size needed (with
// the terminator) on ERROR_INSUFFICIENT_BUFFER. index is accepted and ignored.
BOOL HttpQueryInfo(HINTERNET request, DWORD info_level, LPVOID buffer, DWORD* length, DWORD* index);
BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD to_read, DWORD* read);
BOOL InternetQueryDataAvailable(HINTERNET file, DWORD* available, DWORD flags, DWORD_PTR context);
BOOL InternetSetOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD length);
BOOL InternetQueryOption(HINTERNET handle, DWORD option, LPVOID buffer, DWORD* length);
// A call that waits on the handle in another thread (a send, a read) ends within a moment,
// failing with ERROR_INTERNET_OPERATION_CANCELLED.
BOOL InternetCloseHandle(HINTERNET handle);

// The cookies of the jar that a request to url would send, as "a=1; b=2"; with name, only that
// one. ERROR_NO_MORE_ITEMS when there is none.
BOOL InternetGetCookie(LPCSTR url, LPCSTR name, LPSTR data, DWORD* size);
// value may carry attributes ("v; expires=...; path=/"); with name null, value is "n=v; ...".
BOOL InternetSetCookie(LPCSTR url, LPCSTR name, LPCSTR value);

} // namespace win
