package org.tidyzoo.game;

import org.libsdl.app.SDLActivity;

/**
 * The game's activity. SDL's activity does all the work: it loads the libraries below in order and runs
 * SDL_main of the last one, which is the game's main (src/app/main.cpp) on a thread of its own.
 */
public class TidyZooActivity extends SDLActivity {
    @Override
    protected String[] getLibraries() {
        return new String[] {"SDL2", "main"};
    }
}
