# A text file with CR LF line ends, as Notepad has always shown them:
#   cmake -DFROM=README.md -DTO=README.txt -P crlf_text.cmake
file(READ ${FROM} text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${TO} "${text}")
