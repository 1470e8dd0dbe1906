// The screen tests read the result sheet back with the same poppler helpers as the output tests.
#include "../output/pdftools.cpp"
