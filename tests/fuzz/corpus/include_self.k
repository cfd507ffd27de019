*INCLUDE
deck.k
