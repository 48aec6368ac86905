# Renders a manual page as plain text for the Windows folder, where no man(1) reads roff: mandoc's ASCII
# output without its overstrikes (bold and underline as a character, a backspace and the character
# again), its lines ended in CR LF for Notepad.
#   cmake -DMANDOC=... -DPAGE=zentrel-hdr.1 -DOUTPUT=zentrel-hdr.txt -P man_page_text.cmake
execute_process(COMMAND ${MANDOC} -T ascii ${PAGE} RESULT_VARIABLE status OUTPUT_VARIABLE text)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "mandoc -T ascii ${PAGE} failed: ${status}")
endif()
string(ASCII 8 backspace)
string(REGEX REPLACE "[^\n]${backspace}" "" text "${text}")
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE ${OUTPUT} "${text}")
