*OUTPUT_DEBUG
"note [1+1]"
*OUTPUT_ERROR
"stop"
