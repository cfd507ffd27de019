*SET_NODE
"t"
abc
